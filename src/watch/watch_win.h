#pragma once
// Change watching on Windows: the subclassed tray window, the shell registration and the
// folder watcher. Everything is called on the user-interface thread.
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "backup/leave_out/leave_out.h"
#include "platform/win/handles_win.h"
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
// Posted to the watching window by the folder watcher; the window then calls
// FolderWatcher::TakeChanges() and TakeNotes().
inline constexpr UINT WM_FOLDER_CHANGED = WM_APP + 1;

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

// Watches each listed folder's tree for changes made by any program (the shell reports only
// some), and posts WM_FOLDER_CHANGED to the window; the watching runs off the UI thread but
// the changes are handled on it. Listed folders that are missing, or deleted and made again,
// are watched as soon as they exist; folders it cannot watch are listed again periodically.
class FolderWatcher {
 public:
  explicit FolderWatcher(FolderWatcherOptions options = {});
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // What a pass leaves out, whose changes ask for nothing: taken by the next Start.
  void SetLeaveOut(LeaveOut leaveOut);
  // (Re)starts watching; call again after the folder list or the backup folder changed. The
  // folders are under watch when it returns.
  void Start(HWND window, const std::vector<std::string>& folders, const std::string& backUpPath);
  void Stop();
  // The changes gathered since the last call, each folder and kind once. WM_FOLDER_CHANGED is
  // posted once until this call has drained the queue.
  std::vector<FolderChange> TakeChanges();
  // Lines for the log about what is watched and what is not (missing listed folders, folders
  // listed again instead of watched), gathered since the last call.
  std::vector<std::string> TakeNotes();
  // Folders with a watch in place (the trees are watched folder by folder where the platform
  // does not report changes below a watched folder), and folders listed again instead.
  size_t WatchedFolderCount() const;
  size_t ScannedFolderCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tv
