#pragma once
// Change watching on Windows: the subclassed tray window, the shell registration and the
// folder watcher. Everything is called on the user-interface thread; the folder watcher does its
// work on a thread of its own.
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/leave_out/leave_out.h"
#include "platform/win/handles_win.h"
#include "platform/win/ui_task_win.h"
#include "settings/settings.h"
#include "watch/notification.h"
#include "watch/shell_notify.h"
#include "watch/subclass.h"
#include "watch/watch_coverage.h"

namespace tv {

// The shell's change notifications. The number is the program's choice, given to the shell at
// registration: a WM_APP number, because WM_USER + 1 is also the dialog message DM_SETDEFID and
// would cost the tray window its default button.
inline constexpr UINT WM_SHNOTIFY = WM_APP + 2;

// mSubClass: the previous procedure lives in the window property "OldWndProc".
// title: the program's, heading the box that tells of a failure.
bool Subclass(HWND window, const std::string& title);
// A successful call also forgets the window's notification target.
bool Unsubclass(HWND window);
// The replacement procedure: hands WM_SHNOTIFY to the window's target, then passes every
// message on to the previous procedure and returns its result.
LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The tray monitor tells the replacement procedure whom to hand WM_SHNOTIFY to; nullptr (or
// the window's destruction) removes the target.
// directory: where the target is kept, owned by the caller and outliving the subclass; watched:
// the folder list and backup folder the notifications are matched against.
void SetNotificationTarget(HWND window, TargetDirectory& directory, NotificationTarget* target,
                           const SettingsRecord* watched);

// mShellNotify: the shell's change notifications for the whole desktop, to one window at a time;
// ended by its owner or when it goes.
class ShellNotify {
 public:
  ShellNotify();
  ~ShellNotify();
  ShellNotify(const ShellNotify&) = delete;
  ShellNotify& operator=(const ShellNotify&) = delete;

  // True when this call made the registration; false with one in place or refused.
  bool RegisterShellNotify(HWND window);
  // True when this call ended the registration.
  bool DeregisterShellNotify();
  bool Registered() const { return registration_.registration() != 0; }

 private:
  std::unique_ptr<ShellNotifyLayer> shell_;
  ShellNotifyRegistration registration_;
};

// mShellDefs. GetPidlFromFolderId gives the caller the new list, empty on failure; the other two
// neither keep nor release the list they are given and give an empty text when the shell has
// none.
win::UniquePidl GetPidlFromFolderId(HWND owner, int folderId);
std::string GetPathFromPidl(LPCITEMIDLIST pidl);
std::string GetDisplayNameFromPidl(LPCITEMIDLIST pidl);

// What WM_SHNOTIFY's wParam points to.
struct ShellNotifyItems {
  LPCITEMIDLIST dwItem1;
  LPCITEMIDLIST dwItem2;
};

// The WM_SHNOTIFY handling: copies the item record, asks the shell for the item's path and
// display name, and runs NotificationReceipt with the labels for it against watched.
void HandleShellNotify(NotificationTarget& target, const SettingsRecord& watched, WPARAM wParam,
                       LPARAM lParam);

struct FolderWatcherOptions {
  // Past this many folder-by-folder watches, folders are listed again periodically instead. Under
  // Wine each watch holds about 8 KB of the process's memory and an open file of the wineserver;
  // at 20,000 the server ran out of open files and the process could no longer start a thread.
  size_t maxFolderWatches = 8192;
  CoveragePeriods periods;
  SteadyClock clock = [] { return std::chrono::steady_clock::now(); };
};

// What the folder watcher watches: the listed folders, the backup folder (never reported) and
// what passes leave out (whose changes ask for nothing).
struct WatchedFolders {
  std::vector<std::string> folders;
  std::string backUpPath;
  LeaveOut leaveOut;
};

// What the folder watcher hands to the window thread.
struct WatchReport {
  // The watches of this start are in place: every change from now on is seen. Set on the first
  // report of each start only.
  bool armed = false;
  // A settled burst of changes, each folder and kind once.
  std::vector<FolderChange> changes;
  // Lines for the log about what is watched and what is not (missing listed folders, folders
  // listed again instead of watched).
  std::vector<std::string> notes;
};

// Watches each listed folder's tree for changes made by any program (the shell reports only
// some). The watches are made, listed and checked on the watcher's own thread, never on the
// window thread: what it sees reaches the window thread as posted tasks. Listed folders that are
// missing, or deleted and made again, are watched as soon as they exist; folders it cannot watch
// are listed again periodically. Called on the window thread only.
class FolderWatcher {
 public:
  using ReportHandler = std::function<void(WatchReport)>;

  explicit FolderWatcher(FolderWatcherOptions options = {});
  // Stop.
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Stops what ran and starts watching what: the new thread takes its own copy, and nothing of
  // the previous start is reported after this call. Each report goes through poster to
  // onReport on the window thread; the first one, armed, once the watches are in place.
  void Start(WatchedFolders what, win::UiTasks::Poster poster, ReportHandler onReport);
  // Ends the watching; returns at once. A thread still busy in a slow file system call ends by
  // itself when that call returns, and what it posts meanwhile is dropped.
  void Stop();

 private:
  struct Run;
  FolderWatcherOptions options_;
  std::shared_ptr<Run> run_;  // shared with its thread
  // Shared with the tasks posted by the run; dropped when it stops, so they do nothing then.
  std::shared_ptr<ReportHandler> handler_;
};

}  // namespace tv
