#include "watch/change_watch_win.h"

#include <vector>

#include "backup/leave_out/leave_out.h"
#include "platform/win/log_win.h"
#include "settings/backup_mode.h"

namespace tv {

void ChangeWatch::Follow(const SettingsRecord& settings) {
  // Watches made again miss what changes meanwhile: only what they watch having changed is
  // worth that.
  bool rewatch = !watching_ || ChangesWatching(watched_, settings);
  watched_ = settings;
  if (watched_.backUpType != BackupMode::Immediately)
    Stop();
  else if (rewatch)
    Start();
}

void ChangeWatch::Start() {
  if (!watching_) {
    // Only a subclassed window may get the shell's notifications: its own procedure has no
    // use for them.
    bool subclassed = Subclass(window_, title_);
    SetNotificationTarget(window_, targets_, &target_, &watched_);
    if (subclassed) shellNotify_.RegisterShellNotify(window_);
    watching_ = true;
  }
  // The shell reports only some changes; this follows the list, the backup folder and what passes
  // leave out as they are now. Until its watches are in place the monitor does not say it watches.
  target_.WatchesStarting();
  watcher_.Start({watched_.folderList, watched_.backUpPath, LeaveOut(watched_)}, tasks_.poster(),
                 [this](WatchReport report) { Reported(std::move(report)); });
}

void ChangeWatch::Stop() {
  if (!watching_) return;
  shellNotify_.DeregisterShellNotify();
  Unsubclass(window_);
  watcher_.Stop();
  watching_ = false;
}

void ChangeWatch::Reported(WatchReport report) {
  win::AppendLogLines(report.notes);
  if (report.armed) target_.WatchesArmed();
  if (report.changes.empty()) return;
  // One pass over the folders where the changes were; asked for while a pass runs, it is merged
  // into the one that follows.
  ChangeReceipt(target_, PlanChangePass(report.changes, watched_.folderList, watched_.backUpPath));
}

}  // namespace tv
