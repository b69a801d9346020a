#pragma once
// The tray monitor's notification-area icon with all that comes with it: its pop-up menu, its tip
// and look (the backup's state), its balloons, and the shell's retries and restarts.
#include <windows.h>

#include <functional>
#include <string>

#include "backup/pass/pass_report.h"
#include "platform/win/handles_win.h"
#include "tray/pass_notice.h"
#include "tray/tray_balloon_win.h"
#include "tray/tray_icon_win.h"

namespace tv {

// The shell sends the icon's mouse messages to Picture1 as kTrayCallbackMessage, the mouse message
// in lParam; Picture1 hands them on to the window as kTrayIconMessage.
inline constexpr UINT kTrayCallbackMessage = WM_MOUSEMOVE;
inline constexpr UINT kTrayIconMessage = WM_APP + 0x40;

class MonitorIcon {
 public:
  // title: the program's, heading the tip and the balloons.
  explicit MonitorIcon(std::string title) : title_(std::move(title)) {}

  // window: the monitor window, which gets the retry timer and the shell's restart message, and is
  // brought into sight by a double click or when the icon is never taken; picture: Picture1;
  // chosen: runs the command of the menu item chosen, by its id.
  void Attach(HWND window, HWND picture, std::function<void(int)> chosen);
  // In the notification area (added now, or retried until the shell takes it), or out of it.
  void Show() { icon_.Show(); }
  void Hide() { icon_.Hide(); }
  // The retry timer's tick or the shell's restart: true when message was one of them.
  bool OnMessage(UINT message, WPARAM wParam) { return icon_.OnMessage(message, wParam); }
  // A mouse message on the icon (kTrayIconMessage's lParam).
  void OnMouse(LPARAM trayMessage);
  // The PauseResume item reads as Command1 does.
  void SetPauseCaption(const std::string& caption);
  // The backup's state: the tip and the look, on the icon now and on one added later.
  void ShowState(const std::string& tip, TrayLook look);
  // The balloon (text) for the pass's failures not told before, or its mass change.
  void PassFinished(const PassReport& report, const std::string& text);
  // A balloon: a warning, or good news (a check that found nothing wrong). One the shell cannot
  // take now (the icon not there yet) is shown when the icon is added: none is dropped.
  void Tell(const std::string& text, bool warning);
  void Warn(const std::string& text) { Tell(text, true); }

 private:
  void ShowPopUpMnu();
  void BringWindowIntoSight();
  // NIM_MODIFY with the tip, the image and the balloon when there is one; false when the shell
  // does not hold the icon.
  bool Modify(const std::string& balloon, bool warning = true);

  std::string title_;
  HWND window_ = nullptr;
  std::function<void(int)> chosen_;
  win::UniqueMenu menu_;  // PopUpMnu
  KeptIcon icon_;
  std::wstring tip_;
  HICON shownImage_ = nullptr;
  BalloonGate gate_;
  std::string pendingBalloon_;  // for the icon's next add
  bool pendingWarning_ = true;
  // The menu's own message loop hands on the icon's messages: a right click meanwhile would open
  // a second menu inside the first.
  bool menuOpen_ = false;
};

}  // namespace tv
