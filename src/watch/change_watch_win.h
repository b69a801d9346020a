#pragma once
// Immediately mode's change watching for the tray monitor window: the window subclassed so that
// the shell's change notifications reach the monitor, the shell's registration, and the folder
// watcher for the changes the shell does not report (under Wine, none made by other programs).
#include <windows.h>

#include <string>

#include "platform/win/ui_task_win.h"
#include "settings/settings.h"
#include "watch/notification.h"
#include "watch/subclass.h"
#include "watch/watch_win.h"

namespace tv {

class ChangeWatch {
 public:
  // target: told of each change (the monitor); title: the program's, heading the box that tells
  // of a failed subclass. Made on the window thread, which the watcher's reports reach.
  ChangeWatch(NotificationTarget& target, std::string title)
      : target_(target), title_(std::move(title)) {}
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  void Attach(HWND window) { window_ = window; }
  // Watches in Immediately mode only: started, moved to the list, backup folder and leave-out
  // rules of settings (its own copy), or stopped. Settings that watch the same (the backup
  // folder's id stored, another period) leave the watches in place.
  void Follow(const SettingsRecord& settings);
  // Harmless when not watching. The registration ends before the subclass, so no notification
  // comes to the window without the replacement procedure in front of it.
  void Stop();
  bool ShellNotifyRegistered() const { return shellNotify_.Registered(); }

 private:
  void Start();
  // On the window thread: the watcher's notes go to the log, its changes to one pass.
  void Reported(WatchReport report);

  NotificationTarget& target_;
  std::string title_;
  HWND window_ = nullptr;
  // What is watched; the shell's notifications and the watcher's changes are matched against it.
  SettingsRecord watched_;
  win::UiTasks tasks_;  // the watcher's reports, run on the window thread
  FolderWatcher watcher_;
  TargetDirectory targets_;  // whom the shell's notifications go to
  ShellNotify shellNotify_;
  bool watching_ = false;
};

}  // namespace tv
