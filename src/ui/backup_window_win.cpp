#include "ui/backup_window_win.h"

#include "backup/pass/pass_stop.h"
#include "common/instance_names.h"
#include "platform/win/center_form_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "ui/backup_ids.h"
#include "ui/dialog_win.h"

namespace tv {

namespace {

constexpr int kClientWidth = 5070, kClientHeight = 975;  // twips
constexpr win::TwipsRect kLayout[] = {
    {IDC_IMAGE1, 240, 240, 480, 480},
    {IDC_LABEL1, 1200, 240, 3735, 615},
    {IDC_BACKUP_CANCEL, 3720, kClientHeight, 1215, 375},  // below the client until offered
};
constexpr int kGapTwips = 120;

HCURSOR Hourglass() { return LoadCursorW(nullptr, IDC_WAIT); }

}  // namespace

BackUp::BackUp(win::AppWindows& windows, PassStop& stop, std::function<void()> sessionEnding)
    : windows_(windows),
      stop_(stop),
      sessionEnding_(std::move(sessionEnding)),
      exitMessage_(RegisterWindowMessageW(kExitMessage)) {
  CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BACKUP), nullptr, DialogProc,
                     reinterpret_cast<LPARAM>(this));
  if (!hwnd_) return;
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd_);
}

BackUp::~BackUp() {
  if (hwnd_) DestroyWindow(hwnd_);
}

void BackUp::SetLabel(std::string_view text) {
  if (hwnd_) win::SetText(GetDlgItem(hwnd_, IDC_LABEL1), text);
}

// The button gets a row of its own below the label, as wide as its caption needs, and the window
// grows to hold it.
void BackUp::OfferCancel(std::function<void()> cancel) {
  if (!hwnd_ || !cancel) return;
  cancel_ = std::move(cancel);
  ui::FitHeightToText(hwnd_, IDC_BACKUP_CANCEL);
  int wider = ui::Shortfall(hwnd_, IDC_BACKUP_CANCEL);
  ui::Adjust(hwnd_, IDC_BACKUP_CANCEL, -wider, 0, wider, 0);
  RECT button = ui::PlaceOf(hwnd_, IDC_BACKUP_CANCEL);
  ui::GrowClient(hwnd_, 0, button.bottom - button.top + win::TwipsToPixelsY(kGapTwips));
  ShowWindow(GetDlgItem(hwnd_, IDC_BACKUP_CANCEL), SW_SHOWNA);
  CenterForm(hwnd_);
}

INT_PTR BackUp::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The uninstaller's request to end: also a Quick pass, which has no monitor window, stops at
  // its next file.
  if (message == exitMessage_ && exitMessage_) {
    stop_.Request();
    return TRUE;
  }
  switch (message) {
    case WM_QUERYENDSESSION:
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENDSESSION:
      // The pass ends at its next file and is waited for: nothing is left half written when the
      // session ends the process.
      if (wParam) stop_.Request(StopReason::SessionEnded);
      if (wParam && sessionEnding_) sessionEnding_();
      return TRUE;
    case WM_INITDIALOG:
      windows_.Opened();
      Form_Load();
      return FALSE;  // no focus taken
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd_, IDC_LABEL1))
        return Label1CtlColor(reinterpret_cast<HDC>(wParam));
      return FALSE;
    case WM_SETCURSOR:
      // The work goes on behind the window; its Cancel is there to be clicked.
      SetCursor(reinterpret_cast<HWND>(wParam) == GetDlgItem(hwnd_, IDC_BACKUP_CANCEL)
                    ? LoadCursorW(nullptr, IDC_ARROW)
                    : Hourglass());
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND:
      // Esc and Enter do not close it: the work's end does. Cancel asks the work to end.
      if (cancel_ && (LOWORD(wParam) == IDC_BACKUP_CANCEL || LOWORD(wParam) == IDCANCEL)) {
        EnableWindow(GetDlgItem(hwnd_, IDC_BACKUP_CANCEL), FALSE);
        SetLabel("Cancelling after the file being read...");
        std::exchange(cancel_, nullptr)();
      }
      return TRUE;
    case WM_NCDESTROY:
      Unbind();
      windows_.Closed();
      return FALSE;
  }
  return FALSE;
}

void BackUp::Form_Load() {
  SendDlgItemMessageW(hwnd_, IDC_IMAGE1, STM_SETICON,
                      reinterpret_cast<WPARAM>(win::ProgramIcon(true)), 0);
  win::LayoutInTwips(hwnd_, kClientWidth, kClientHeight, kLayout);
  CenterForm(hwnd_);
}

INT_PTR BackUp::Label1CtlColor(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace tv
