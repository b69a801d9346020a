#pragma once
// Immediately mode's change watching for the tray monitor window: the window subclassed so that
// the shell's change notifications reach the monitor, the shell's registration, and the folder
// watcher for the changes the shell does not report (under Wine, none made by other programs).
#include <windows.h>

#include <string>
#include <utility>

#include "settings/settings.h"
#include "watch/notification.h"
#include "watch/subclass.h"
#include "watch/watch_win.h"

namespace tv {

class ChangeWatch {
 public:
  // target: told of each change (the monitor); settings: the mode, the folder list and the backup
  // folder, read at each call; title: the program's, heading the box that tells of a failed
  // subclass.
  ChangeWatch(NotificationTarget& target, const SettingsRecord& settings, std::string title)
      : target_(target), settings_(settings), title_(std::move(title)) {}
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  void Attach(HWND window) { window_ = window; }
  // Watches in Immediately mode only: started, moved to a new list or backup folder, or stopped.
  void FollowSettings();
  // Harmless when not watching. The registration ends before the subclass, so no notification
  // comes to the window without the replacement procedure in front of it.
  void Stop();
  // WM_FOLDER_CHANGED: the watcher's notes go to the log, its changes to one pass.
  void FolderChanged();
  bool ShellNotifyRegistered() const { return shellNotify_.Registered(); }

 private:
  void Start();

  NotificationTarget& target_;
  const SettingsRecord& settings_;
  std::string title_;
  HWND window_ = nullptr;
  FolderWatcher watcher_;
  TargetDirectory targets_;  // whom the shell's notifications go to
  ShellNotify shellNotify_;
  bool watching_ = false;
};

}  // namespace tv
