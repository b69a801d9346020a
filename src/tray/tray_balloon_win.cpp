#include "tray/tray_balloon_win.h"

#include "backup/pass_log_win.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "startup/identity.h"

namespace tv {

namespace {

constexpr UINT kQuickIconId = 1;
constexpr UINT_PTR kQuickEndTimer = 1;

template <size_t N>
void CopyText(wchar_t (&field)[N], const std::string& utf8) {
  lstrcpynW(field, win::Widen(utf8).c_str(), static_cast<int>(N));
}

std::string OutcomeTip(const PassReport* report) {
  return TipText(Identity().title, report, report ? LocalClockTime(report->finished) : ClockTime{});
}

// The warning balloon; held back by the shell in the user's quiet time.
void AddBalloon(NOTIFYICONDATAW& data, const PassReport& report) {
  data.uFlags |= NIF_INFO;
  data.dwInfoFlags = NIIF_WARNING | NIIF_RESPECT_QUIET_TIME;
  CopyText(data.szInfoTitle, Identity().title);
  CopyText(data.szInfo, BalloonText(report));
}

// The hidden window behind Quick mode's icon: it ends when the balloon goes or is clicked.
LRESULT CALLBACK QuickNoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kQuickIconMessage:
      if (lParam == NIN_BALLOONUSERCLICK || lParam == WM_LBUTTONDBLCLK) OpenLog();
      if (lParam == NIN_BALLOONUSERCLICK || lParam == NIN_BALLOONTIMEOUT ||
          lParam == WM_LBUTTONDBLCLK)
        DestroyWindow(window);
      return 0;
    case WM_TIMER:
      if (wParam == kQuickEndTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY: {
      NOTIFYICONDATAW data{};
      data.cbSize = sizeof(data);
      data.hWnd = window;
      data.uID = kQuickIconId;
      Shell_NotifyIconW(NIM_DELETE, &data);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void OpenLog() {
  std::wstring path = win::LogFilePath();
  if (path.empty()) return;
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // A system where .log files open with nothing still has Notepad.
  if (result == SE_ERR_NOASSOC) {
    std::wstring quoted = L"\"" + path + L"\"";
    ShellExecuteW(nullptr, L"open", L"notepad.exe", quoted.c_str(), nullptr, SW_SHOWNORMAL);
  }
}

std::wstring TrayOutcome::Tip() const { return win::Widen(OutcomeTip(seen_ ? &last_ : nullptr)); }

void TrayOutcome::PassFinished(const NOTIFYICONDATAW& icon, const PassReport& report) {
  last_ = report;
  seen_ = true;
  NOTIFYICONDATAW data = icon;
  data.uFlags = NIF_TIP;
  CopyText(data.szTip, OutcomeTip(&report));
  if (gate_.ShouldShow(report)) AddBalloon(data, report);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

int EndQuickPass(const PassReport& report) {
  int code = PassExitCode(report);
  if (report.Clean()) return code;

  WNDCLASSW wc{};
  wc.lpfnWndProc = QuickNoticeProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kQuickNoticeClass;
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, kQuickNoticeClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                wc.hInstance, nullptr);
  if (!window) return code;

  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = kQuickIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kQuickIconMessage;
  data.hIcon = win::ProgramIcon(false);
  CopyText(data.szTip, OutcomeTip(&report));
  AddBalloon(data, report);
  if (!Shell_NotifyIconW(NIM_ADD, &data)) {
    DestroyWindow(window);
    return code;
  }
  SetTimer(window, kQuickEndTimer, kQuickNoticeMs, nullptr);
  MSG msg;
  while (IsWindow(window) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return code;
}

}  // namespace tv
