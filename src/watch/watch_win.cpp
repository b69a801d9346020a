/*
 * Gives the watch entry points bodies that do nothing: the subclass, target and shell registration
 * calls report failure or just return, HandleShellNotify hands empty labels to
 * NotificationReceipt, and FolderWatcher keeps an empty Impl and reports no changes.
 */
#include "watch/watch_win.h"

namespace tv {

// TODO(watch): placeholders until the change watching lands.
bool Subclass(HWND) { return false; }
bool Unsubclass(HWND) { return false; }
void SetNotificationTarget(HWND, NotificationTarget*) {}
bool RegisterShellNotify(HWND) { return false; }
bool DeregisterShellNotify() { return false; }
void HandleShellNotify(NotificationTarget& target, WPARAM, LPARAM) {
  NotificationReceipt(target, {});
}

struct FolderWatcher::Impl {};
FolderWatcher::FolderWatcher() : impl_(new Impl) {}
FolderWatcher::~FolderWatcher() { delete impl_; }
void FolderWatcher::Start(HWND, const std::vector<std::string>&, const std::string&) {}
void FolderWatcher::Stop() {}
std::vector<std::string> FolderWatcher::TakeChanges() { return {}; }

}  // namespace tv
