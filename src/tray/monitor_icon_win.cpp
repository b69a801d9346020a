#include "tray/monitor_icon_win.h"

#include <utility>

#include "platform/win/center_form_win.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "tray/tray_ids.h"

namespace tv {

void MonitorIcon::Attach(HWND window, HWND picture, std::function<void(int)> chosen) {
  window_ = window;
  chosen_ = std::move(chosen);
  menu_.reset(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_POPUPMNU)));
  icon_.Attach(window, picture, kTrayCallbackMessage, [this] { BringWindowIntoSight(); });
  // The tip tells the backup's state, also on an icon added again after a shell restart; a
  // warning the shell could not take meanwhile comes with it.
  icon_.SetTip([this] { return tip_; });
  icon_.SetAddedExtras([this](NOTIFYICONDATAW& data) {
    if (pendingBalloon_.empty()) return;
    AddBalloon(data, title_, std::exchange(pendingBalloon_, {}), pendingWarning_);
  });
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
      win::OpenLog();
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

bool MonitorIcon::Modify(const std::string& balloon, bool warning) {
  NOTIFYICONDATAW data = icon_.Data();
  data.uFlags = NIF_TIP | NIF_ICON;
  data.hIcon = icon_.Image();
  lstrcpynW(data.szTip, tip_.c_str(), static_cast<int>(std::size(data.szTip)));
  if (!balloon.empty()) AddBalloon(data, title_, balloon, warning);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void MonitorIcon::ShowState(const std::string& tip, TrayLook look) {
  std::wstring wide = win::Widen(tip);
  icon_.SetLook(look);
  HICON image = icon_.Image();
  if (wide == tip_ && image == shownImage_) return;
  tip_ = std::move(wide);
  shownImage_ = image;
  Modify({});
}

void MonitorIcon::PassFinished(const PassReport& report, const std::string& text) {
  if (gate_.ShouldShow(report)) Warn(text);
}

void MonitorIcon::Tell(const std::string& text, bool warning) {
  if (text.empty()) return;
  if (Modify(text, warning)) return;
  pendingBalloon_ = text;
  pendingWarning_ = warning;
}

}  // namespace tv
