/*
 * Runs the modal Verify backup dialog. ShowVerifyDialog passes a VerifyDialog through
 * DialogBoxParamW's parameter, and the DialogWindow base routes its messages to HandleMessage. At
 * start the dialog fits its controls to the system font and sets the check box. The box's state is
 * read back only on OK. Only the result 1 from OK updates the caller's value; Cancel's 0, or -1
 * when the dialog cannot be created, leaves it as it was.
 */
#include "ui/verify_dialog_win.h"

#include <algorithm>
#include <string>

#include "platform/win/center_form_win.h"
#include "platform/win/device_context_win.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/text_win.h"
#include "ui/dialog_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

class VerifyDialog : public win::DialogWindow<VerifyDialog> {
 public:
  explicit VerifyDialog(bool compareContents) : compareContents_(compareContents) {}
  using win::DialogWindow<VerifyDialog>::DialogProc;
  bool compareContents() const { return compareContents_; }

 private:
  friend class win::DialogWindow<VerifyDialog>;

  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        // Fitting comes before CenterForm, so centring uses the final size.
        FitToTexts();
        CheckDlgButton(hwnd_, IDC_VERIFY_COMPARE, compareContents_ ? BST_CHECKED : BST_UNCHECKED);
        CenterForm(hwnd_);
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
          compareContents_ = IsDlgButtonChecked(hwnd_, IDC_VERIFY_COMPARE) == BST_CHECKED;
          EndDialog(hwnd_, 1);
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(hwnd_, 0);
          return TRUE;
        }
        return FALSE;
      case WM_NCDESTROY:
        // WM_NCDESTROY is the last message the window gets; FALSE lets default handling go on.
        Unbind();
        return FALSE;
    }
    return FALSE;
  }

  // The system's font may be wider or taller than the planned one: the check box and the buttons
  // widen to their captions, the texts grow to the lines they need, pushing what is below down.
  void FitToTexts() {
    using ui::Adjust;
    for (int id : {IDC_VERIFY_COMPARE, IDOK, IDCANCEL}) ui::FitHeightToText(hwnd_, id);
    RECT client;
    GetClientRect(hwnd_, &client);
    int margin = ui::PlaceOf(hwnd_, IDC_VERIFY_TEXT).left;
    // For example, a needed width of 300, a margin of 10 and a client width of 280 give 40 pixels
    // wider; the result is never negative.
    int wider = std::max(0, ui::NeededWidth(GetDlgItem(hwnd_, IDC_VERIFY_COMPARE)) + 2 * margin -
                                static_cast<int>(client.right));
    int cancel = ui::Shortfall(hwnd_, IDCANCEL), start = ui::Shortfall(hwnd_, IDOK);
    // OK and Cancel sit side by side, so their shortfalls add up.
    wider = std::max(wider, cancel + start);
    for (int id : {IDC_VERIFY_TEXT, IDC_VERIFY_COMPARE, IDC_VERIFY_COMPAREHELP})
      Adjust(hwnd_, id, 0, 0, wider, 0);
    // Measured after widening, so the wider text may need fewer lines; the controls below move
    // down by what it still lacks.
    int text = LinesShortfall(IDC_VERIFY_TEXT);
    Adjust(hwnd_, IDC_VERIFY_TEXT, 0, 0, 0, text);
    Adjust(hwnd_, IDC_VERIFY_COMPARE, 0, text, 0, 0);
    Adjust(hwnd_, IDC_VERIFY_COMPAREHELP, 0, text, 0, 0);
    int help = LinesShortfall(IDC_VERIFY_COMPAREHELP);
    Adjust(hwnd_, IDC_VERIFY_COMPAREHELP, 0, 0, 0, help);
    // Cancel moves by wider - cancel and grows by cancel, so its right edge moves by wider. OK's
    // right edge moves by wider - cancel, as Cancel's left edge does, which keeps the gap between
    // them. With wider 40, cancel 10 and start 6, Cancel shifts 30 and OK shifts 24.
    Adjust(hwnd_, IDCANCEL, wider - cancel, text + help, cancel, 0);
    Adjust(hwnd_, IDOK, wider - cancel - start, text + help, start, 0);
    // The client grows by both height increases, so the buttons moved down stay inside it.
    ui::GrowClient(hwnd_, wider, text + help);
  }

  // How many pixels a text's lines lack in height at its width.
  int LinesShortfall(int id) {
    HWND label = GetDlgItem(hwnd_, id);
    RECT place = ui::PlaceOf(hwnd_, id);
    RECT needed{0, 0, place.right - place.left, 0};
    std::wstring text = win::Widen(win::GetText(label));
    win::ControlTextDC dc(label);
    // With DT_CALCRECT the width stays fixed and DT_WORDBREAK wraps the text, so needed.bottom
    // becomes the wrapped height. DT_NOPREFIX keeps '&' from being taken as a mnemonic.
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // Texts already tall enough report 0 and are never shrunk.
    return std::max<int>(0, needed.bottom - (place.bottom - place.top));
  }

  bool compareContents_;
};

}  // namespace

bool ShowVerifyDialog(HWND owner, bool& compareContents) {
  VerifyDialog dialog(compareContents);
  INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_VERIFY), owner,
                                   VerifyDialog::DialogProc, reinterpret_cast<LPARAM>(&dialog));
  if (result != 1) return false;
  compareContents = dialog.compareContents();
  return true;
}

}  // namespace tv
