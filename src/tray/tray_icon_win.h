#pragma once
// The notification-area icon as the shell sees it, and the shell's restart message.
#include <windows.h>
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/win/window_win.h"
#include "tray/tray_icon.h"

namespace tv {

// The retry timer's number on the monitor window, beside the schedule (2) and watch (3) timers.
inline constexpr UINT_PTR kTrayRetryTimer = 10;
// Looks for a missing backup folder while the monitor waits for it to come back.
inline constexpr UINT_PTR kBackupFolderTimer = 11;
inline constexpr UINT kBackupFolderCheckMs = 30'000;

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
  // cbSize, hWnd and uID of this icon, for further calls about it.
  NOTIFYICONDATAW Data() const;

 private:
  HWND window_ = nullptr;
  HWND picture_ = nullptr;
  UINT callbackMessage_ = 0;
  std::function<void()> lost_;
  std::function<std::wstring()> tip_;
  std::function<void(NOTIFYICONDATAW&)> extras_;
  win::TrayIconImage image_;
};

// The message the shell broadcasts when it (re)creates the taskbar.
UINT TaskbarCreatedMessage();
// Lets it through to the window when this process runs elevated and the shell does not.
void AllowTaskbarCreated(HWND window);

}  // namespace tv
