#pragma once
// Lets a Windows-side test wait for what its windows do, with a bound instead of a sleep.
#include <windows.h>

#include <functional>

#include "platform/win/window_win.h"

namespace tv {

// Dispatches messages until done() holds; false when it still does not after boundMs.
inline bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = 15000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > boundMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    win::PumpPendingMessages();
  }
  return true;
}

}  // namespace tv
