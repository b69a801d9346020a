#pragma once
// Change watching on Windows: the subclassed tray window, the shell registration and the
// folder watcher. Everything is called on the user-interface thread.
#include <windows.h>

#include <string>
#include <vector>

#include "watch/notification.h"

namespace tv {

inline constexpr UINT WM_SHNOTIFY = WM_USER + 1;
// Posted to the watching window by the folder watcher; the window then calls
// FolderWatcher::TakeChanges() and feeds each path through ChangedPathLabels.
inline constexpr UINT WM_FOLDER_CHANGED = WM_APP + 1;

// mSubClass: the previous procedure lives in the window property "OldWndProc".
bool Subclass(HWND window);
bool Unsubclass(HWND window);
// The tray monitor tells the replacement procedure whom to hand WM_SHNOTIFY to.
void SetNotificationTarget(HWND window, NotificationTarget* target);

// mShellNotify.
bool RegisterShellNotify(HWND window);
bool DeregisterShellNotify();

// The WM_SHNOTIFY handling: copies the item record, asks the shell for the item's path and
// display name, and runs NotificationReceipt with the labels for it.
void HandleShellNotify(NotificationTarget& target, WPARAM wParam, LPARAM lParam);

// Watches each listed folder's tree for changes made by any program (the shell reports only
// some), and posts WM_FOLDER_CHANGED to the window; the watching runs off the UI thread but
// the changes are handled on it.
class FolderWatcher {
 public:
  FolderWatcher();
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // (Re)starts watching; call again after the folder list or the backup folder changed.
  void Start(HWND window, const std::vector<std::string>& folders, const std::string& backUpPath);
  void Stop();
  // The changed paths (UTF-8) gathered since the last call; an overflowed folder's buffer
  // reports the folder itself.
  std::vector<std::string> TakeChanges();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tv
