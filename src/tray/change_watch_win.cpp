#include "tray/change_watch_win.h"

#include <vector>

#include "backup/leave_out/leave_out.h"
#include "platform/win/log_win.h"
#include "settings/backup_mode.h"

namespace tv {

void ChangeWatch::FollowSettings() {
  if (settings_.backUpType == BackupMode::Immediately)
    Start();
  else
    Stop();
}

void ChangeWatch::Start() {
  if (!watching_) {
    // Only a subclassed window may get the shell's notifications: its own procedure has no
    // use for them.
    bool subclassed = Subclass(window_, title_);
    SetNotificationTarget(window_, targets_, &target_, &settings_);
    if (subclassed) shellNotify_.RegisterShellNotify(window_);
    watching_ = true;
  }
  // The shell reports only some changes; this follows the list, the backup folder and what passes
  // leave out as they are.
  watcher_.SetLeaveOut(LeaveOut(settings_));
  watcher_.Start(window_, settings_.folderList, settings_.backUpPath);
}

void ChangeWatch::Stop() {
  if (!watching_) return;
  shellNotify_.DeregisterShellNotify();
  Unsubclass(window_);
  watcher_.Stop();
  watching_ = false;
}

void ChangeWatch::FolderChanged() {
  for (const std::string& note : watcher_.TakeNotes()) win::AppendLogLine(note);
  std::vector<FolderChange> changes = watcher_.TakeChanges();
  if (changes.empty()) return;
  // One pass over the folders where the changes were; asked for while a pass runs, it is merged
  // into the one that follows.
  ChangeReceipt(target_, PlanChangePass(changes, settings_.folderList, settings_.backUpPath));
}

}  // namespace tv
