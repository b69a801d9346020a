/*
 * Asks, in a modal dialog, what to do with one file a restore would replace. AskConflict keeps a
 * ConflictDialog on its stack and passes its address through DialogBoxParamW; the DialogWindow
 * base hands each message to HandleMessage. WM_INITDIALOG fills in the texts, resizes the controls
 * to fit them and centres the dialog. A choice button records the choice and the checkbox state in
 * answer_ and ends the dialog with 1. Cancel ends it with 0, which AskConflict turns into nullopt.
 */
#include "ui/restore_conflict_dialog_win.h"

#include <algorithm>
#include <string_view>

#include "common/text.h"
#include "platform/win/center_form_win.h"
#include "platform/win/device_context_win.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/text_win.h"
#include "ui/dialog_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

class ConflictDialog : public win::DialogWindow<ConflictDialog> {
 public:
  ConflictDialog(const std::string& text, size_t left) : text_(text), left_(left) {}
  using win::DialogWindow<ConflictDialog>::DialogProc;
  const ConflictAnswer& Answer() const { return answer_; }

 private:
  friend class win::DialogWindow<ConflictDialog>;

  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        return Load();
      case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
      case WM_NCDESTROY:
        Unbind();
        return FALSE;
    }
    return FALSE;
  }

  BOOL Load() {
    win::SetText(Item(IDC_CONFLICT_TEXT), text_);
    HWND forAll = Item(IDC_CONFLICT_FORALL);
    // With left_ at 3 the checkbox reads "Do this for all 3 files left". At 1 it is hidden and
    // stays unchecked, so forAll comes back false.
    if (left_ > 1)
      win::SetText(forAll, "Do this for &all " + Counted(left_, "file", "files") + " left");
    else
      ShowWindow(forAll, SW_HIDE);
    // The dialog is resized first so that CenterForm centres its final size.
    FitToTexts();
    CenterForm(hwnd_);
    return TRUE;
  }

  INT_PTR OnCommand(int id) {
    switch (id) {
      case IDC_CONFLICT_REPLACE:
        return Choose(ConflictChoice::Replace);
      case IDC_CONFLICT_KEEPBOTH:
      case IDOK:  // Enter: the default button, which replaces nothing
        return Choose(ConflictChoice::KeepBoth);
      case IDC_CONFLICT_SKIP:
        return Choose(ConflictChoice::Skip);
      case IDCANCEL:
        EndDialog(hwnd_, 0);
        return TRUE;
    }
    return FALSE;
  }

  INT_PTR Choose(ConflictChoice choice) {
    // The checkbox is read only when a choice is made, so it applies to that choice.
    answer_ = {choice, IsDlgButtonChecked(hwnd_, IDC_CONFLICT_FORALL) == BST_CHECKED};
    EndDialog(hwnd_, 1);
    return TRUE;
  }

  // The text grows to as many lines as it needs at its width (wider for a long path), the
  // buttons to their captions, and what is below the text moves down.
  void FitToTexts() {
    using ui::Adjust;
    const int buttons[] = {IDC_CONFLICT_REPLACE, IDC_CONFLICT_KEEPBOTH, IDC_CONFLICT_SKIP,
                           IDCANCEL};
    for (int id : buttons) ui::FitHeightToText(hwnd_, id);
    ui::FitHeightToText(hwnd_, IDC_CONFLICT_FORALL);
    int button = 0;
    // Every button is widened by the largest shortfall, so the buttons keep equal widths.
    for (int id : buttons) button = std::max(button, ui::Shortfall(hwnd_, id));
    RECT text = ui::PlaceOf(hwnd_, IDC_CONFLICT_TEXT);
    const int margin = text.left, gap = margin;
    RECT cancel = ui::PlaceOf(hwnd_, IDCANCEL);
    int width = text.right - text.left;
    // The row of buttons, widened, sets the least width.
    int row = 4 * (cancel.right - cancel.left + button) + 4 * gap;
    int wider = std::max({0, row - width, LongestLine() - width});
    // The widening is capped at half the screen width, so a very long path wraps rather than
    // widening the dialog further.
    wider = std::min(wider, GetSystemMetrics(SM_CXSCREEN) / 2);
    Adjust(hwnd_, IDC_CONFLICT_TEXT, 0, 0, wider, 0);
    // The height is measured only after widening, because the number of wrapped lines depends on
    // the width.
    const int taller = TextShortfall();
    Adjust(hwnd_, IDC_CONFLICT_TEXT, 0, 0, 0, taller);
    RECT check = ui::PlaceOf(hwnd_, IDC_CONFLICT_FORALL);
    Adjust(hwnd_, IDC_CONFLICT_FORALL, 0, taller,
           ui::NeededWidth(Item(IDC_CONFLICT_FORALL)) - (check.right - check.left), 0);
    int lower = taller;
    // The buttons move up by the distance from the checkbox row to their own row, which makes up
    // for the hidden checkbox.
    if (left_ <= 1)  // no "Do this for all": the buttons take its row
      lower -= ui::PlaceOf(hwnd_, IDC_CONFLICT_REPLACE).top -
               ui::PlaceOf(hwnd_, IDC_CONFLICT_FORALL).top;
    int x = margin;
    for (int id : buttons) {
      RECT place = ui::PlaceOf(hwnd_, id);
      // Cancel is placed against the right edge of the widened text; the other buttons run left to
      // right from the margin.
      if (id == IDCANCEL) x = text.right + wider - (place.right - place.left + button);
      Adjust(hwnd_, id, x - place.left, lower, button, 0);
      x += place.right - place.left + button + gap;
    }
    ui::GrowClient(hwnd_, wider, lower);
  }

  // The widest line of the text that has no blank to break at (a long path), in pixels.
  int LongestLine() {
    win::ControlTextDC dc(Item(IDC_CONFLICT_TEXT));
    int widest = 0;
    std::string_view rest = text_;
    while (!rest.empty()) {
      // npos is the largest size_t, so min picks whichever of the space or the newline comes
      // first, or npos when there is neither.
      size_t end = std::min(rest.find(' '), rest.find('\n'));
      widest = std::max<int>(widest, dc.Extent(win::Widen(rest.substr(0, end))).cx);
      rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    }
    return widest;
  }

  int TextShortfall() {
    HWND label = Item(IDC_CONFLICT_TEXT);
    RECT place = ui::PlaceOf(hwnd_, IDC_CONFLICT_TEXT);
    RECT needed{0, 0, place.right - place.left, 0};
    std::wstring text = win::Widen(text_);
    win::ControlTextDC dc(label);
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // Clamped at zero: a text that already fits never shrinks its control.
    return std::max<int>(0, needed.bottom - (place.bottom - place.top));
  }

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  std::string text_;
  size_t left_;
  ConflictAnswer answer_;
};

}  // namespace

std::optional<ConflictAnswer> AskConflict(HWND owner, const std::string& text, size_t left) {
  ConflictDialog dialog(text, left);
  INT_PTR result =
      DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RESTORE_CONFLICT), owner,
                      ConflictDialog::DialogProc, reinterpret_cast<LPARAM>(&dialog));
  // Cancel returns 0 and a failure returns -1, so anything but 1 means no answer.
  if (result != 1) return std::nullopt;
  return dialog.Answer();
}

}  // namespace tv
