/*
 * Centres a window on the primary screen using its current outer size, moving it without resizing,
 * reordering or activating it.
 */
#include "platform/win/center_form_win.h"

namespace tv {

void CenterForm(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tv
