#include "platform/win/text_win.h"
#include "watch/subclass.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

constexpr wchar_t kOldWndProc[] = L"OldWndProc";

HWND ToHwnd(WindowId window) { return reinterpret_cast<HWND>(window); }
WindowId ToId(HWND window) { return reinterpret_cast<WindowId>(window); }

class Win32Windows : public SubclassLayer {
 public:
  ProcAddress GetOldProc(WindowId window) override {
    return reinterpret_cast<ProcAddress>(GetPropW(ToHwnd(window), kOldWndProc));
  }
  bool SetOldProc(WindowId window, ProcAddress proc) override {
    return SetPropW(ToHwnd(window), kOldWndProc, reinterpret_cast<HANDLE>(proc)) != FALSE;
  }
  bool RemoveOldProc(WindowId window) override {
    return RemovePropW(ToHwnd(window), kOldWndProc) != nullptr;
  }
  ProcAddress SetWndProc(WindowId window, ProcAddress proc) override {
    return static_cast<ProcAddress>(
        SetWindowLongPtrW(ToHwnd(window), GWLP_WNDPROC, static_cast<LONG_PTR>(proc)));
  }
  void ShowErrorBox(const std::string& text, const std::string& title) override {
    win::ShowMessage(nullptr, text, title, MB_OK | MB_ICONERROR);
  }
};

Win32Windows& Windows() {
  static Win32Windows windows;
  return windows;
}

TargetDirectory& Targets() {
  static TargetDirectory targets;
  return targets;
}

}  // namespace

bool Subclass(HWND window, const std::string& title) {
  return SubclassWindow(Windows(), ToId(window), reinterpret_cast<ProcAddress>(&SubclassWndProc),
                        title);
}

bool Unsubclass(HWND window) {
  if (!UnsubclassWindow(Windows(), ToId(window))) return false;
  Targets().Set(ToId(window), nullptr);
  return true;
}

void SetNotificationTarget(HWND window, NotificationTarget* target, const SettingsRecord* watched) {
  Targets().Set(ToId(window), target, watched);
}

LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kOldWndProc));
  if (message == WM_SHNOTIFY) {
    // Without a list to match against, a notification names no listed folder.
    const SettingsRecord nothingWatched;
    const SettingsRecord* watched = Targets().Watched(ToId(window));
    GuardedTarget target(Targets(), ToId(window));
    HandleShellNotify(target, watched ? *watched : nothingWatched, wParam, lParam);
    // The user may have closed the window during the passes this notification ran: its
    // previous procedure must not see a message for a window that is gone.
    if (!IsWindow(window)) return 0;
  } else if (message == WM_NCDESTROY) {
    Targets().Set(ToId(window), nullptr);
    Unsubclass(window);
    win::ShowMessage(nullptr, UnsubclassedText(ToId(window)), kWndProcErrorTitle,
                     MB_OK | MB_ICONERROR);
  }
  if (!previous) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace tv
