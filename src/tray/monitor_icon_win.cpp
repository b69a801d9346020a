#include "tray/monitor_icon_win.h"

#include <utility>

#include "platform/win/center_form_win.h"
#include "platform/win/text_win.h"
#include "tray/tray_ids.h"

namespace tv {

void MonitorIcon::Attach(HWND window, HWND picture, std::function<void(int)> chosen) {
  window_ = window;
  chosen_ = std::move(chosen);
  menu_.reset(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_POPUPMNU)));
  icon_.Attach(window, picture, kTrayCallbackMessage, [this] { BringWindowIntoSight(); });
  // The tip tells the last pass's outcome, also on an icon added again after a shell restart.
  icon_.SetTip([this] { return outcome_.Tip(); });
}

void MonitorIcon::OnMouse(LPARAM trayMessage) {
  switch (trayMessage) {
    case WM_LBUTTONDBLCLK:  // shown where it stands, also out of sight
      ShowWindow(window_, SW_SHOW);
      SetForegroundWindow(window_);
      break;
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      ShowPopUpMnu();
      break;
    case NIN_BALLOONUSERCLICK:
      OpenLog();
      break;
  }
}

void MonitorIcon::ShowPopUpMnu() {
  if (menuOpen_) return;
  POINT cursor;
  GetCursorPos(&cursor);
  // The menu closes on a click elsewhere only when its owner is the foreground window.
  SetForegroundWindow(window_);
  menuOpen_ = true;
  UINT chosen =
      TrackPopupMenu(GetSubMenu(menu_.get(), 0), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                     cursor.x, cursor.y, 0, window_, nullptr);
  menuOpen_ = false;
  PostMessageW(window_, WM_NULL, 0, 0);
  if (chosen && chosen_) chosen_(static_cast<int>(chosen));
}

// The notification area never took the icon: the window comes into sight instead.
void MonitorIcon::BringWindowIntoSight() {
  CenterForm(window_);
  ShowWindow(window_, SW_SHOWNOACTIVATE);
}

void MonitorIcon::SetPauseCaption(const std::string& caption) {
  std::wstring text = win::Widen(caption);
  ModifyMenuW(menu_.get(), IDM_POPUP_PAUSERESUME, MF_BYCOMMAND | MF_STRING, IDM_POPUP_PAUSERESUME,
              text.c_str());
}

void MonitorIcon::PassFinished(const PassReport& report) {
  outcome_.PassFinished(icon_.Data(), report);
}

}  // namespace tv
