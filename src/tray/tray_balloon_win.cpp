#include "tray/tray_balloon_win.h"

#include "backup/medium/backup_drive_win.h"
#include "backup/pass/pass_log_win.h"
#include "platform/win/handles_win.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "tray/tray_icon_win.h"

namespace tv {

namespace {

template <size_t N>
void CopyText(wchar_t (&field)[N], const std::string& utf8) {
  lstrcpynW(field, win::Widen(utf8).c_str(), static_cast<int>(N));
}

std::string OutcomeTip(const std::string& title, const PassReport* report) {
  return TipText(title, report, report ? LocalClockTime(report->finished) : ClockTime{});
}

// The hidden window behind Quick mode's icon; it ends when the balloon goes or is clicked. The icon
// is kept as the monitor's is (KeptIcon): at logon the notification area may not be there yet, and
// it is tried again until it is, or until the notice's time is up.
class QuickNotice {
 public:
  QuickNotice(const std::string& tip, const std::string& title, const std::string& text) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kQuickNoticeClass;
    RegisterClassW(&wc);  // fails harmlessly when already registered
    window_.reset(CreateWindowExW(0, kQuickNoticeClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, this));
    icon_.Attach(window_.get(), window_.get(), kQuickIconMessage, [this] { window_.reset(); });
    icon_.SetTip([tip = win::Widen(tip)] { return tip; });
    icon_.SetAddedExtras([title, text](NOTIFYICONDATAW& data) { AddBalloon(data, title, text); });
    // The balloon gets its whole time from the moment the icon is there (again, after a shell
    // restart).
    icon_.SetOnAdded([this] { SetTimer(window_.get(), kEndTimer, kQuickNoticeMs, nullptr); });
  }

  // Returns when the notice is over.
  void Run() {
    if (!window_) return;
    SetTimer(window_.get(), kEndTimer, kQuickNoticeMs, nullptr);
    icon_.Show();
    MSG msg;
    while (window_) {  // let go of when the window is destroyed
      BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got < 0) break;
      // The pass's progress window, the program's last, has asked the loop to end: the notice
      // still ends on its own.
      if (got == 0) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

 private:
  static constexpr UINT_PTR kEndTimer = 1;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(
          window, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<QuickNotice*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->window_.get() == window) return self->Handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = window_.get();
    if (icon_.OnMessage(message, wParam)) return 0;  // a retry, or a restarted shell
    switch (message) {
      case kQuickIconMessage:
        OnIconMessage(lParam);
        return 0;
      case WM_TIMER:
        if (wParam == kEndTimer) window_.reset();
        return 0;
      case WM_DESTROY:
        icon_.Hide();
        return 0;
      case WM_NCDESTROY:
        window_.release();  // gone already: nothing left to destroy
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void OnIconMessage(LPARAM trayMessage) {
    switch (trayMessage) {
      case NIN_BALLOONUSERCLICK:
      case WM_LBUTTONUP:  // the icon has nothing else to offer
      case WM_LBUTTONDBLCLK:
        win::OpenLog();
        window_.reset();
        break;
      case NIN_BALLOONTIMEOUT:  // timed out or closed by the user
        window_.reset();
        break;
    }
  }

  KeptIcon icon_;
  // Last, so it goes first: its window destroyed with this still whole. The window mostly ends
  // itself when the notice is over.
  win::UniqueWindow window_;
};

}  // namespace

void AddBalloon(NOTIFYICONDATAW& data, const std::string& title, const std::string& text,
                bool warning) {
  data.uFlags |= NIF_INFO;
  data.dwInfoFlags = (warning ? NIIF_WARNING : NIIF_INFO) | NIIF_RESPECT_QUIET_TIME;
  CopyText(data.szInfoTitle, title);
  CopyText(data.szInfo, text);
}

int EndQuickPass(const PassReport& report, const std::string& title, const std::string& overdueText,
                 const std::string& driveLabel) {
  // A pass stopped by the session's end is told in the log only: the session is going.
  const PassFailure* folder = BackupFolderFailure(report);
  std::string text = PassBalloonText(report, folder && BackupDriveGone(folder->path), driveLabel,
                                     DriveReturn::NextStart);
  if (!overdueText.empty())
    text = overdueText + "\n" + (text.empty() ? "Click here to see the log." : text);
  if (!text.empty() && !report.stopped) QuickNotice(OutcomeTip(title, &report), title, text).Run();
  return PassExitCode(report);
}

int EndVerify(const VerifyReport& report, const std::string& title) {
  std::string text = VerifyNoticeText(report);
  if (!text.empty() && !report.stopped) QuickNotice(title, title, text).Run();
  return VerifyExitCode(report);
}

}  // namespace tv
