/*
 * Screen density and twips conversion, dialog layout in twips, the message loop and the program's
 * icons, plus the count of open top-level windows whose last close ends the loop.
 */
#include "platform/win/window_win.h"

// after windows.h, which it needs
#include <commctrl.h>

#include "platform/win/device_context_win.h"
#include "res/resource_ids.h"

namespace tv::win {

namespace {
int ScreenDpi(int index) {
  int dpi = GetDeviceCaps(WindowDC(nullptr).get(), index);
  // A zero or failed reading falls back to 96, the standard screen density.
  return dpi > 0 ? dpi : 96;
}
}  // namespace

int ScreenDpiX() { return ScreenDpi(LOGPIXELSX); }
int ScreenDpiY() { return ScreenDpi(LOGPIXELSY); }
// MulDiv rounds the scaled result: 720 twips at 120 dpi gives 60 pixels.
int TwipsToPixelsX(int twips) { return MulDiv(twips, ScreenDpiX(), 1440); }
int TwipsToPixelsY(int twips) { return MulDiv(twips, ScreenDpiY(), 1440); }

void LayoutInTwips(HWND dialog, int clientWidthTwips, int clientHeightTwips,
                   std::span<const TwipsRect> controls) {
  RECT frame{0, 0, TwipsToPixelsX(clientWidthTwips), TwipsToPixelsY(clientHeightTwips)};
  DWORD style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
  DWORD exStyle = static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));
  // Grows the client rectangle to the outer window size for the dialog's current styles and menu,
  // so the client area itself ends up at the twips size.
  AdjustWindowRectEx(&frame, style, GetMenu(dialog) != nullptr, exStyle);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const auto& c : controls) {
    HWND control = GetDlgItem(dialog, c.id);
    // A listed id with no control in this dialog is skipped.
    if (!control) continue;
    MoveWindow(control, TwipsToPixelsX(c.left), TwipsToPixelsY(c.top), TwipsToPixelsX(c.width),
               TwipsToPixelsY(c.height), TRUE);
  }
}

UniqueWindow HiddenOwnerWindow() {
  return UniqueWindow(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr));
}

namespace {
void Dispatch(MSG& msg) {
  // Keyboard navigation (Tab, access keys, Enter, Esc) for the modeless dialog windows.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  // IsDialogMessageW handles the dialog's navigation keys itself; such a message must not be
  // translated or dispatched again.
  if (root && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}
}  // namespace

int RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
  return static_cast<int>(msg.wParam);
}

HICON ProgramIcon(bool large) {
  int size = GetSystemMetrics(large ? SM_CXICON : SM_CXSMICON);
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TESSVALE),
                                       IMAGE_ICON, size, size, LR_SHARED));
}

HICON TrayIconImage::Get() {
  int size = GetSystemMetrics(SM_CXSMICON);
  // The loaded icon is reused until the small-icon size changes, as it does when the scale
  // changes.
  if (icon_ && size == loadedSize_) return icon_.get();
  HICON loaded = nullptr;
  if (FAILED(LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TESSVALE), LIM_SMALL,
                            &loaded)))
    return icon_ ? icon_.get() : ProgramIcon(false);
  icon_.reset(loaded);
  loadedSize_ = size;
  return icon_.get();
}

void AppWindows::Closed() {
  // Each Closed must follow an Opened; the last one ends the loop with code 0.
  if (--count_ == 0) PostQuitMessage(0);
}

}  // namespace tv::win
