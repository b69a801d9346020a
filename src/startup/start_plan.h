#pragma once
// One tray monitor per user session: what a start does when a monitor may already run.
#include <cstdint>

#include "settings/backup_mode.h"
#include "startup/command_line.h"

namespace tv {

enum class StartAction {
  ShowFolderList,      // an interactive start, allowed beside a monitor
  AddFolder,           // the /a: start
  ShowRestore,         // the /restore start: the Restore window, allowed beside a monitor
  ShowHistory,         // the /history start: the Backup history window, allowed beside a monitor
  RunVerify,           // /verify: one verification, then an end with its exit code
  RunQuickPass,        // Quick /b: one pass, then an immediate end
  LeavePassToMonitor,  // Quick /b while a monitor runs: it is asked for one pass; end
  ShowMonitor,         // /b in Schedule or Immediately mode
  EndAtOnce,           // /b in those modes while a monitor runs: no second icon
};

struct StartPlan {
  StartAction action = StartAction::ShowFolderList;
  bool writesRegistration = false;    // the verb, the logon entry and the update shortcut
  bool tellsMonitorToReload = false;  // the settings store changed under a running monitor
};

// monitorRunning: another process of this session holds the monitor's name (a /b start has
// just tried to take it for itself).
StartPlan PlanStart(StartKind kind, BackupMode mode, bool monitorRunning);

}  // namespace tv
