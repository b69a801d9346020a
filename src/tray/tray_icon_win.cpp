#include "tray/tray_icon_win.h"

#include <string>
#include <utility>

#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"

namespace tv {

namespace {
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
  data.hIcon = image_.Get();
  std::wstring tip = tip_ ? tip_() : std::wstring();
  lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(std::size(data.szTip)));
  if (extras_) extras_(data);
  if (Shell_NotifyIconW(NIM_ADD, &data)) return true;
  // A busy shell can time out on an add it then carries out: the icon is there if it can be
  // modified.
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void NotificationIcon::DeleteIcon() {
  NOTIFYICONDATAW data = Data();
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void NotificationIcon::SetRetryTimer(bool enabled) {
  if (!window_) return;
  if (enabled)
    SetTimer(window_, kTrayRetryTimer, kTrayAddRetryIntervalMs, nullptr);
  else
    KillTimer(window_, kTrayRetryTimer);
}

void NotificationIcon::IconLost() {
  win::AppendLogLine("The notification area did not take the icon for " +
                     std::to_string(kTrayAddRetryIntervalMs * kTrayAddRetries / 60000) +
                     " minutes: the monitor window is shown instead.");
  if (lost_) lost_();
}

UINT TaskbarCreatedMessage() { return RegisterWindowMessageW(L"TaskbarCreated"); }

void AllowTaskbarCreated(HWND window) {
  ChangeWindowMessageFilterEx(window, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
}

}  // namespace tv
