/*
 * Chooses what a start does from its kind, the backup mode and whether a monitor already runs. The
 * result is one action plus two flags: whether this start writes the registration, and whether it
 * asks a running monitor to reload.
 */
#include "startup/start_plan.h"

#include "settings/settings.h"

namespace tv {

StartPlan PlanStart(StartKind kind, BackupMode mode, bool monitorRunning) {
  switch (kind) {
    case StartKind::Interactive:
      return {StartAction::ShowFolderList, true, false};
    case StartKind::AddFolder:
      // No other case returns a true third flag.
      return {StartAction::AddFolder, true, monitorRunning};
    case StartKind::Restore:
      return {StartAction::ShowRestore, true, false};
    case StartKind::History:
      return {StartAction::ShowHistory, true, false};
    case StartKind::Verify:
      return {StartAction::RunVerify, false, false};
    case StartKind::Logon:
      break;
  }
  // A running monitor already wrote the registration at its own start.
  if (mode == BackupMode::Quick)
    return {monitorRunning ? StartAction::LeavePassToMonitor : StartAction::RunQuickPass, false,
            false};
  // Outside Quick mode, a logon start beside a running monitor ends without adding a second icon.
  if (monitorRunning) return {StartAction::EndAtOnce, false, false};
  return {StartAction::ShowMonitor, true, false};
}

}  // namespace tv
