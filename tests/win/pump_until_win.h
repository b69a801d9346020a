#pragma once
// Lets a Windows-side test wait for what its windows do, with a bound instead of a sleep.
#include <windows.h>

#include <functional>

namespace tv {

// Handles the messages already waiting, then returns (a WM_QUIT stays queued for the next one).
inline void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Dispatches messages until done() holds; false when it still does not after boundMs.
inline bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = 15000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > boundMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

}  // namespace tv
