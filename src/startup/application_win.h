#pragma once
// The program's objects, built once by wWinMain and living until the process ends.
#include <string>
#include <string_view>

#include "backup/pass/backup_runner_win.h"
#include "backup/verify/verify_run.h"
#include "common/identity.h"
#include "history/history.h"
#include "history/history_file_win.h"
#include "platform/win/single_instance_win.h"
#include "platform/win/window_win.h"
#include "settings/registry_store_win.h"
#include "settings/settings_service.h"
#include "tray/monitor_host.h"
#include "ui/folder_list_window.h"
#include "ui/history_window.h"
#include "ui/restore_window.h"

namespace tv {

class Application {
 public:
  explicit Application(const ProgramIdentity& identity);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Does what the command line asks: a window, a folder added, a pass, or nothing; then the
  // registration. Some starts end the process here.
  void Start(std::string_view arguments);

  // The event loop, while any of the program's windows is open; returns the exit code.
  int Run();

  // The one way the process ends early: the tray icon goes first, so none is left behind.
  [[noreturn]] void EndProcess(int code);

 private:
  // /a:FOLDER: the folder appended to the saved list.
  void AddFolder(const std::string& folder);
  void RunVerify(bool compareContents, std::function<void(const VerifyReport&)> told);
  void VerifyFromWindow(bool compareContents);
  // Close in the folder list saved the settings: the monitor takes them, and the program ends
  // unless the monitor is open.
  void FolderListSaved();
  // Back up now in the folder list, after it saved: a pass of the saved settings.
  void BackUpNow();
  // After Close in Schedule or Immediately mode with no monitor in the session: this process
  // takes the monitor's name and becomes the monitor.
  bool MonitorFollowsClose();
  // A running monitor of another process of the session takes saved settings (one of this
  // process follows them by itself).
  void NotifySettingsSaved();
  // Every pass goes into the history; after it, a slice of the rolling check may be due.
  void RecordPass(const PassReport& report);
  void CheckSliceAfter(const PassReport& report, const SettingsRecord& settings);
  // A menu's verification told: a balloon on the icon, or a message where there is none.
  void TellVerify(const VerifyReport& report);
  // A Quick start's overdue warning: its text when due (and marked as given), else empty.
  std::string QuickOverdueText();

  const ProgramIdentity& identity_;
  RegistryStore store_;
  SettingsService settings_;  // loaded once; every window and the runner take copies
  win::AppWindows windows_;   // the loop runs while one of them is open
  win::HistoryFileWin historyFile_;
  History history_{historyFile_, win::UnixNow};
  BackupRunner runner_;
  MonitorName monitorName_;  // held by the tray monitor, or by a logon start that may become one
  MonitorHost monitor_;
  FolderListWindow folderList_;
  RestoreWindow restore_;
  HistoryWindow historyWindow_;
  bool sliceQueued_ = false;  // one rolling check's slice waits or runs at a time
};

}  // namespace tv
