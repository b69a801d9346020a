// What each start does with or without a tray monitor already running in the session.
#include "startup/single_instance.h"

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace tv {
namespace {

TEST(PlanStart, OneMonitorPerSession) {
  const struct {
    StartKind kind;
    int16_t mode;
    bool monitorRunning;
    StartAction action;
    bool registers, reloads;
  } cases[] = {
      {StartKind::Interactive, kSchedule, false, StartAction::ShowFolderList, true, false},
      // Allowed beside a monitor; its Close, not its start, tells the monitor.
      {StartKind::Interactive, kImmediately, true, StartAction::ShowFolderList, true, false},
      {StartKind::AddFolder, kQuick, false, StartAction::AddFolder, true, false},
      {StartKind::AddFolder, kImmediately, true, StartAction::AddFolder, true, true},
      {StartKind::Logon, kQuick, false, StartAction::RunQuickPass, false, false},
      {StartKind::Logon, kQuick, true, StartAction::LeavePassToMonitor, false, false},
      {StartKind::Logon, kSchedule, false, StartAction::ShowMonitor, true, false},
      {StartKind::Logon, kImmediately, false, StartAction::ShowMonitor, true, false},
      {StartKind::Logon, kSchedule, true, StartAction::EndAtOnce, false, false},
      {StartKind::Restore, kQuick, true, StartAction::ShowRestore, true, false},
      {StartKind::Logon, kImmediately, true, StartAction::EndAtOnce, false, false},
      // A mode changed from outside to no known value still opens the monitor, as before.
      {StartKind::Logon, 7, false, StartAction::ShowMonitor, true, false},
      {StartKind::Logon, 7, true, StartAction::EndAtOnce, false, false},
  };
  for (const auto& c : cases) {
    StartPlan plan = PlanStart(c.kind, c.mode, c.monitorRunning);
    std::string name = "kind " + std::to_string(static_cast<int>(c.kind)) + " mode " +
                       std::to_string(c.mode) + (c.monitorRunning ? " with" : " without") +
                       " a monitor";
    EXPECT_EQ(plan.action, c.action) << name;
    EXPECT_EQ(plan.writesRegistration, c.registers) << name;
    EXPECT_EQ(plan.tellsMonitorToReload, c.reloads) << name;
  }
}

}  // namespace
}  // namespace tv
