#include <cstring>

#include "platform/win/text_win.h"
#include "watch/shell_notify.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

// The eight low source bits (interrupt and shell level among them), without new delivery, so
// wParam carries the two items and lParam the event id.
constexpr int kAllSources = 0xFF;
constexpr LONG kAllEventsAndInterrupt = -1;

class Win32Shell : public ShellNotifyLayer {
 public:
  // The registration owns the list from here on and gives it back through FreePidl.
  PidlAddress DesktopPidl() override {
    return reinterpret_cast<PidlAddress>(GetPidlFromFolderId(nullptr, CSIDL_DESKTOP).release());
  }
  uint32_t Register(WindowId window, PidlAddress root) override {
    SHChangeNotifyEntry entry = {};
    entry.pidl = reinterpret_cast<LPCITEMIDLIST>(root);
    entry.fRecursive = -1;
    return SHChangeNotifyRegister(reinterpret_cast<HWND>(window), kAllSources,
                                  kAllEventsAndInterrupt, WM_SHNOTIFY, 1, &entry);
  }
  bool Deregister(uint32_t registration) override {
    return SHChangeNotifyDeregister(registration) != FALSE;
  }
  void FreePidl(PidlAddress pidl) override { CoTaskMemFree(reinterpret_cast<void*>(pidl)); }
};

}  // namespace

ShellNotify::ShellNotify() : shell_(std::make_unique<Win32Shell>()), registration_(*shell_) {}

ShellNotify::~ShellNotify() { registration_.Deregister(); }

bool ShellNotify::RegisterShellNotify(HWND window) {
  return registration_.Register(reinterpret_cast<WindowId>(window));
}

bool ShellNotify::DeregisterShellNotify() { return registration_.Deregister(); }

void HandleShellNotify(NotificationTarget& target, const SettingsRecord& watched, WPARAM wParam,
                       LPARAM lParam) {
  // The record belongs to the shell and lives only as long as this message: copy it, and ask
  // for the item's path and name now, before any pass yields to the event loop.
  ShellNotifyItems items = {};
  if (wParam) std::memcpy(&items, reinterpret_cast<const void*>(wParam), sizeof items);
  ShellEvent event;
  event.eventId = static_cast<uint32_t>(lParam);
  event.hasItem = items.dwItem1 != nullptr;
  // The first item of the two left-alone events is no identifier list: never hand it to the
  // shell.
  if (event.hasItem && !IsLeftAloneEvent(event.eventId)) {
    event.displayName = GetDisplayNameFromPidl(items.dwItem1);
    event.path = GetPathFromPidl(items.dwItem1);
  }
  // An item a pass leaves out (a program's owner file, Thumbs.db) asks for no pass.
  if (!event.path.empty()) {
    DWORD attributes = GetFileAttributesW(win::ExtendedPath(event.path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) attributes = 0;  // gone: its name alone tells
    if (LeaveOut(watched).LeavesOut(event.path, attributes & FILE_ATTRIBUTE_DIRECTORY,
                                    attributes & FILE_ATTRIBUTE_HIDDEN,
                                    attributes & FILE_ATTRIBUTE_SYSTEM))
      event.path.clear();
  }
  NotificationReceipt(target, NotificationLabels(event, watched.folderList, watched.backUpPath));
}

}  // namespace tv
