// What each start does with or without a tray monitor already running in the session.
#include "startup/start_plan.h"

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace tv {
namespace {

// Each row gives the start kind, the saved mode and whether a monitor already runs. It expects the
// action, whether registration is written, and whether the running monitor is told to reload.
TEST(PlanStart, OneMonitorPerSession) {
  const struct {
    StartKind kind;
    BackupMode mode;
    bool monitorRunning;
    StartAction action;
    bool registers, reloads;
  } cases[] = {
      {StartKind::Interactive, BackupMode::Schedule, false, StartAction::ShowFolderList, true,
       false},
      // Allowed beside a monitor; its Close, not its start, tells the monitor.
      {StartKind::Interactive, BackupMode::Immediately, true, StartAction::ShowFolderList, true,
       false},
      {StartKind::AddFolder, BackupMode::Quick, false, StartAction::AddFolder, true, false},
      {StartKind::AddFolder, BackupMode::Immediately, true, StartAction::AddFolder, true, true},
      {StartKind::Logon, BackupMode::Quick, false, StartAction::RunQuickPass, false, false},
      {StartKind::Logon, BackupMode::Quick, true, StartAction::LeavePassToMonitor, false, false},
      {StartKind::Logon, BackupMode::Schedule, false, StartAction::ShowMonitor, true, false},
      {StartKind::Logon, BackupMode::Immediately, false, StartAction::ShowMonitor, true, false},
      {StartKind::Logon, BackupMode::Schedule, true, StartAction::EndAtOnce, false, false},
      {StartKind::Logon, BackupMode::Immediately, true, StartAction::EndAtOnce, false, false},
      // The windows that only read or restore are allowed beside a monitor.
      {StartKind::Restore, BackupMode::Schedule, true, StartAction::ShowRestore, true, false},
      {StartKind::History, BackupMode::Quick, false, StartAction::ShowHistory, true, false},
      {StartKind::Verify, BackupMode::Schedule, true, StartAction::RunVerify, false, false},
      {StartKind::History, BackupMode::Immediately, true, StartAction::ShowHistory, true, false},
  };
  // The rows show that only AddFolder beside a running monitor asks it to reload. A logon start
  // beside a monitor writes nothing and either leaves a Quick pass to that monitor or ends at
  // once. Verify never writes registration.
  for (const auto& c : cases) {
    StartPlan plan = PlanStart(c.kind, c.mode, c.monitorRunning);
    // The enum values are turned into integers for the failure message because the enums cannot be
    // streamed as they are.
    std::string name = "kind " + std::to_string(static_cast<int>(c.kind)) + " mode " +
                       std::to_string(static_cast<int>(c.mode)) +
                       (c.monitorRunning ? " with" : " without") + " a monitor";
    EXPECT_EQ(plan.action, c.action) << name;
    EXPECT_EQ(plan.writesRegistration, c.registers) << name;
    EXPECT_EQ(plan.tellsMonitorToReload, c.reloads) << name;
  }
}

}  // namespace
}  // namespace tv
