#pragma once
// The notification-area icon as the shell sees it, and the shell's restart message.
#include <windows.h>
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/win/window_win.h"
#include "tray/pass_notice.h"
#include "tray/tray_icon.h"

namespace tv {

// The retry timer's number on the monitor window, beside the schedule (2) and watch (3) timers.
inline constexpr UINT_PTR kTrayRetryTimer = 10;

class NotificationIcon : public TrayIconShell {
 public:
  // window: gets the retry timer's WM_TIMER; picture: gets the icon's mouse messages as
  // callbackMessage; lost: called once every retry has failed.
  void Attach(HWND window, HWND picture, UINT callbackMessage, std::function<void()> lost);

  bool AddIcon() override;
  void DeleteIcon() override;
  void SetRetryTimer(bool enabled) override;
  void IconLost() override;
  // The tip an added icon gets; none when none is set.
  void SetTip(std::function<std::wstring()> tip) { tip_ = std::move(tip); }
  // What else an added icon gets (a balloon shown as it appears); nothing when none is set.
  void SetAddedExtras(std::function<void(NOTIFYICONDATAW&)> extras) { extras_ = std::move(extras); }
  // Called each time the shell has taken the icon.
  void SetOnAdded(std::function<void()> added) { added_ = std::move(added); }
  // cbSize, hWnd and uID of this icon, for further calls about it.
  NOTIFYICONDATAW Data() const;
  // The look the icon is added with, and its image now (the program's icon at the notification
  // area's size, marked for the look).
  void SetLook(TrayLook look) { look_ = look; }
  HICON Image();

 private:
  HWND window_ = nullptr;
  HWND picture_ = nullptr;
  UINT callbackMessage_ = 0;
  std::function<void()> lost_;
  std::function<std::wstring()> tip_;
  std::function<void(NOTIFYICONDATAW&)> extras_;
  std::function<void()> added_;
  win::TrayIconImage image_;
  TrayLook look_ = TrayLook::Normal;
  win::UniqueIcon badged_;  // the image marked for badgedLook_, made from badgedFrom_
  TrayLook badgedLook_ = TrayLook::Normal;
  HICON badgedFrom_ = nullptr;
};

// The message the shell broadcasts when it (re)creates the taskbar.
UINT TaskbarCreatedMessage();

// A notification-area icon kept there while it is wanted: added, asked for again while the shell
// is not ready, and added again after the shell restarts. Its window hands it every message
// first (OnMessage), for the retry timer and the shell's restart.
class KeptIcon {
 public:
  // As NotificationIcon::Attach; also lets the shell's restart message through to window.
  void Attach(HWND window, HWND picture, UINT callbackMessage, std::function<void()> lost);
  void SetTip(std::function<std::wstring()> tip) { icon_.SetTip(std::move(tip)); }
  void SetAddedExtras(std::function<void(NOTIFYICONDATAW&)> extras) {
    icon_.SetAddedExtras(std::move(extras));
  }
  void SetOnAdded(std::function<void()> added) { icon_.SetOnAdded(std::move(added)); }
  NOTIFYICONDATAW Data() const { return icon_.Data(); }
  void SetLook(TrayLook look) { icon_.SetLook(look); }
  HICON Image() { return icon_.Image(); }
  bool Present() const { return keeper_.Present(); }

  // Wanted: added now, or retried until the shell takes it.
  void Show() { keeper_.Show(); }
  // Not wanted any more: removed, and no retry left running.
  void Hide() { keeper_.Hide(); }
  // The retry timer's tick or the shell's restart: true when message was one of them.
  bool OnMessage(UINT message, WPARAM wParam);

 private:
  NotificationIcon icon_;
  TrayIconKeeper keeper_{icon_};
  // Known before Attach: a window's first messages are handed here too.
  UINT taskbarCreated_ = TaskbarCreatedMessage();
};

}  // namespace tv
