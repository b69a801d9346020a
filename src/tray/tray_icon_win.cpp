/*
 * Gives TrayIconKeeper its Windows side. NotificationIcon turns adding, deleting, the retry timer
 * and the lost icon into Shell_NotifyIconW calls, a window timer, a log line and the lost
 * callback. KeptIcon passes the retry timer's ticks and the shell's restart message on to the
 * keeper. Every call about the icon starts from Data, so add, modify and delete all name the same
 * window and id.
 */
#include "tray/tray_icon_win.h"

#include <string>
#include <utility>

#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "tray/icon_badge_win.h"

namespace tv {

namespace {
// The shell tells icons apart by window and id together, so each picture window has one icon.
constexpr UINT kTrayIconId = 1;
}

void NotificationIcon::Attach(HWND window, HWND picture, UINT callbackMessage,
                              std::function<void()> lost) {
  window_ = window;
  picture_ = picture;
  callbackMessage_ = callbackMessage;
  lost_ = std::move(lost);
}

NOTIFYICONDATAW NotificationIcon::Data() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = picture_;
  data.uID = kTrayIconId;
  return data;
}

bool NotificationIcon::AddIcon() {
  NOTIFYICONDATAW data = Data();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = callbackMessage_;
  data.hIcon = Image();
  std::wstring tip = tip_ ? tip_() : std::wstring();
  // lstrcpynW cuts a long tip to fit szTip and always ends it with a terminator.
  lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(std::size(data.szTip)));
  // Extras run last, so they see and can change every field set above.
  if (extras_) extras_(data);
  // A busy shell can time out on an add it then carries out: the icon is there if it can be
  // modified.
  bool added = Shell_NotifyIconW(NIM_ADD, &data) || Shell_NotifyIconW(NIM_MODIFY, &data);
  if (added && added_) added_();
  return added;
}

// The badged image is cached and made again only when the look or the base icon changes. If
// BadgedIcon gives nothing, the plain icon is used. The Normal look returns the plain icon and
// leaves the cache as it is.
HICON NotificationIcon::Image() {
  HICON base = image_.Get();
  if (look_ == TrayLook::Normal) return base;
  if (!badged_ || badgedLook_ != look_ || badgedFrom_ != base) {
    badged_ = BadgedIcon(base, look_);
    badgedLook_ = look_;
    badgedFrom_ = base;
  }
  return badged_ ? badged_.get() : base;
}

void NotificationIcon::DeleteIcon() {
  NOTIFYICONDATAW data = Data();
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void NotificationIcon::SetRetryTimer(bool enabled) {
  // Without an attached window there is no timer to set or kill.
  if (!window_) return;
  if (enabled)
    SetTimer(window_, kTrayRetryTimer, kTrayAddRetryIntervalMs, nullptr);
  else
    KillTimer(window_, kTrayRetryTimer);
}

void NotificationIcon::IconLost() {
  // With a 2000 ms interval and 60 retries this reads 2000 × 60 / 60000 = 2 minutes.
  win::AppendLogLine("The notification area did not take the icon for " +
                     std::to_string(kTrayAddRetryIntervalMs * kTrayAddRetries / 60000) +
                     " minutes: the monitor window is shown instead.");
  if (lost_) lost_();
}

UINT TaskbarCreatedMessage() { return RegisterWindowMessageW(L"TaskbarCreated"); }

void KeptIcon::Attach(HWND window, HWND picture, UINT callbackMessage, std::function<void()> lost) {
  icon_.Attach(window, picture, callbackMessage, std::move(lost));
  // Let through also when this process runs elevated and the shell does not.
  ChangeWindowMessageFilterEx(window, taskbarCreated_, MSGFLT_ALLOW, nullptr);
}

// False leaves the message to the window's own handling.
bool KeptIcon::OnMessage(UINT message, WPARAM wParam) {
  if (message == taskbarCreated_ && message != 0) {  // 0 (WM_NULL) when registering failed
    keeper_.ShellRestarted();
    return true;
  }
  if (message == WM_TIMER && wParam == kTrayRetryTimer) {
    keeper_.RetryTick();
    return true;
  }
  return false;
}

}  // namespace tv
