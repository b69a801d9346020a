/*
 * Backs the SubclassLayer calls with window properties and SetWindowLongPtrW, and routes
 * WM_SHNOTIFY from the replacement procedure to a target found through a second property that
 * points at the caller's TargetDirectory. SetNotificationTarget fills the directory and sets that
 * property; ForgetTarget, reached from Unsubclass, a null target or WM_NCDESTROY, clears both.
 */
#include "platform/win/text_win.h"
#include "watch/subclass.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

constexpr wchar_t kOldWndProc[] = L"OldWndProc";
// The directory that holds the window's notification target.
constexpr wchar_t kTargetsProp[] = L"TessvaleTargets";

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

// The property holds the address of the caller's directory, set by SetNotificationTarget; null
// when none was set or it was removed.
TargetDirectory* DirectoryOf(HWND window) {
  return static_cast<TargetDirectory*>(GetPropW(window, kTargetsProp));
}

// The window's entry leaves the directory before the property goes, since the property is the only
// way back to the directory.
void ForgetTarget(HWND window) {
  if (TargetDirectory* directory = DirectoryOf(window)) directory->Set(ToId(window), nullptr);
  RemovePropW(window, kTargetsProp);
}

}  // namespace

bool Subclass(HWND window, const std::string& title) {
  Win32Windows windows;  // no state of its own
  return SubclassWindow(windows, ToId(window), reinterpret_cast<ProcAddress>(&SubclassWndProc),
                        title);
}

bool Unsubclass(HWND window) {
  Win32Windows windows;
  if (!UnsubclassWindow(windows, ToId(window))) return false;
  ForgetTarget(window);
  return true;
}

void SetNotificationTarget(HWND window, TargetDirectory& directory, NotificationTarget* target,
                           const SettingsRecord* watched) {
  if (!target) {
    ForgetTarget(window);
    return;
  }
  directory.Set(ToId(window), target, watched);
  SetPropW(window, kTargetsProp, &directory);
}

LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The previous procedure is read first: the WM_NCDESTROY branch removes the property through
  // Unsubclass, and the message must still reach the procedure it replaced.
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kOldWndProc));
  if (message == WM_SHNOTIFY) {
    // Without a target the notification goes nowhere. The target only asks for passes, which run
    // on the backup runner's thread: the window is still there when this returns.
    TargetDirectory* directory = DirectoryOf(window);
    NotificationTarget* target = directory ? directory->Find(ToId(window)) : nullptr;
    const SettingsRecord* watched = directory ? directory->Watched(ToId(window)) : nullptr;
    // Both are needed: a directory entry set without a watched record hands the notification
    // nowhere.
    if (target && watched) HandleShellNotify(*target, *watched, wParam, lParam);
  } else if (message == WM_NCDESTROY) {
    // ForgetTarget runs here as well as inside Unsubclass because Unsubclass forgets the target
    // only after it succeeds.
    ForgetTarget(window);
    Unsubclass(window);
    win::ShowMessage(nullptr, UnsubclassedText(ToId(window)), kWndProcErrorTitle,
                     MB_OK | MB_ICONERROR);
  }
  // With no previous procedure recorded, the default handling answers.
  if (!previous) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace tv
