/*
 * Runs the modal Leave out dialog on a copy of the caller's choices. ShowLeaveOut builds a
 * LeaveOutDialog, passes its address to DialogBoxParamW, and copies the edited choices back only
 * when the dialog ends with 1. On WM_INITDIALOG the controls are fitted to the system font, and
 * the list and switches are filled from choices_. Add, Remove and Restore defaults change choices_
 * and then rebuild the whole list with ShowList. The two switches are read into choices_ only in
 * Ok, so Cancel drops every edit.
 */
#include "ui/leave_out_dialog_win.h"

#include <algorithm>

#include "common/text.h"
#include "platform/win/center_form_win.h"
#include "platform/win/device_context_win.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/text_win.h"
#include "ui/dialog_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

class LeaveOutDialog : public win::DialogWindow<LeaveOutDialog> {
 public:
  LeaveOutDialog(LeaveOutChoices choices, std::string title)
      : choices_(std::move(choices)), title_(std::move(title)) {}
  using win::DialogWindow<LeaveOutDialog>::DialogProc;
  const LeaveOutChoices& choices() const { return choices_; }

 private:
  friend class win::DialogWindow<LeaveOutDialog>;

  // Messages not handled here return FALSE so the dialog's default handling applies. WM_NCDESTROY
  // is the last message the window gets, so Unbind runs there.
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        return Load();
      case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
      case WM_NCDESTROY:
        Unbind();
        return FALSE;
    }
    return FALSE;
  }

  // Fitting comes before CenterForm so that the final size is the one centered. Returning TRUE
  // lets the system give focus to the first tab stop.
  BOOL Load() {
    FitToTexts();
    SendDlgItemMessageW(hwnd_, IDC_LEAVEOUT_PATTERN, EM_LIMITTEXT, 0, 0);  // no limit
    ShowChoices();
    CenterForm(hwnd_);
    return TRUE;
  }

  INT_PTR OnCommand(int id, int code) {
    switch (id) {
      case IDC_LEAVEOUT_ADD:
        Add();
        return TRUE;
      case IDC_LEAVEOUT_REMOVE:
        Remove();
        return TRUE;
      case IDC_LEAVEOUT_DEFAULTS:
        // A default-constructed LeaveOutChoices holds the default patterns and switches.
        // ShowChoices then resets both the list and the check boxes.
        choices_ = LeaveOutChoices{};
        ShowChoices();
        return TRUE;
      case IDC_LEAVEOUT_LIST:
        // Only a selection change updates Remove; other list notifications are consumed.
        if (code == LBN_SELCHANGE) EnableRemove();
        return TRUE;
      case IDOK:
        Ok();
        return TRUE;
      case IDCANCEL:
        // Result 0 makes ShowLeaveOut return false and leave the caller's choices untouched.
        EndDialog(hwnd_, 0);
        return TRUE;
    }
    return FALSE;
  }

  // Enter in the pattern box adds what was typed; OK takes a pattern typed but not yet added.
  void Ok() {
    bool typed = !TrimBlanks(win::GetText(Item(IDC_LEAVEOUT_PATTERN))).empty();
    bool typing = GetFocus() == Item(IDC_LEAVEOUT_PATTERN);
    // With an empty box it goes straight to closing. If a typed pattern is refused, the dialog
    // stays. If Enter was pressed with the box focused, the pattern is added and the dialog stays.
    // If OK was clicked, the pattern is added and the dialog closes.
    if (typed && (!Add() || typing)) return;
    choices_.leaveOutSystem = IsDlgButtonChecked(hwnd_, IDC_LEAVEOUT_SYSTEM) == BST_CHECKED;
    choices_.leaveOutHidden = IsDlgButtonChecked(hwnd_, IDC_LEAVEOUT_HIDDEN) == BST_CHECKED;
    EndDialog(hwnd_, 1);
  }

  bool Add() {
    HWND box = Item(IDC_LEAVEOUT_PATTERN);
    // On refusal choices_ is unchanged. WM_NEXTDLGCTL with TRUE treats wParam as the control's
    // handle and puts focus back in the box.
    if (auto refused = AddPattern(choices_, win::GetText(box))) {
      win::ShowMessage(hwnd_, *refused, title_, MB_OK | MB_ICONEXCLAMATION);
      SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
      return false;
    }
    // AddPattern appends, so the new pattern is at the last index.
    ShowList(static_cast<int>(choices_.patterns.size()) - 1);
    win::SetText(box, "");
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    return true;
  }

  void Remove() {
    int selected =
        static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_LEAVEOUT_LIST, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected.
    if (selected < 0 || selected >= static_cast<int>(choices_.patterns.size())) {
      MessageBeep(MB_OK);
      return;
    }
    choices_.patterns.erase(choices_.patterns.begin() + selected);
    // The next pattern moves up into the removed one's index and stays selected. Removing index 2
    // of 3 selects index 1; removing the only pattern gives -1, which clears the selection.
    ShowList(std::min(selected, static_cast<int>(choices_.patterns.size()) - 1));
  }

  void ShowChoices() {
    ShowList(-1);
    CheckDlgButton(hwnd_, IDC_LEAVEOUT_SYSTEM,
                   choices_.leaveOutSystem ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd_, IDC_LEAVEOUT_HIDDEN,
                   choices_.leaveOutHidden ? BST_CHECKED : BST_UNCHECKED);
  }

  // The list as it stands, with `selected` chosen (none for -1); wide enough to scroll to the
  // end of a long path.
  void ShowList(int selected) {
    HWND list = Item(IDC_LEAVEOUT_LIST);
    // The list is rebuilt from choices_ each time, so a list index equals a patterns index, which
    // Remove relies on.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    win::ControlTextDC dc(list);
    int widest = 0;
    for (const std::string& pattern : choices_.patterns) {
      std::wstring text = win::Widen(pattern);
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      widest = std::max<int>(widest, dc.Extent(text).cx);
    }
    // The widest pattern's pixel width plus both edges sets how far the list scrolls sideways.
    SendMessageW(list, LB_SETHORIZONTALEXTENT, widest + 2 * GetSystemMetrics(SM_CXEDGE), 0);
    SendMessageW(list, LB_SETCURSEL, selected, 0);
    // Setting the selection by message sends no LBN_SELCHANGE, so Remove is enabled here.
    EnableRemove();
  }

  void EnableRemove() {
    EnableWindow(Item(IDC_LEAVEOUT_REMOVE),
                 SendDlgItemMessageW(hwnd_, IDC_LEAVEOUT_LIST, LB_GETCURSEL, 0, 0) != LB_ERR);
  }

  // The system's font may be wider or taller than the planned one: the buttons beside the list
  // widen to their captions, the dialog widens for the switches' captions, and the help text
  // grows to as many lines as it needs, pushing what is below it down.
  void FitToTexts() {
    using ui::Adjust;
    for (int id : {IDC_LEAVEOUT_PATTERN, IDC_LEAVEOUT_SYSTEM, IDC_LEAVEOUT_HIDDEN, IDC_LEAVEOUT_ADD,
                   IDC_LEAVEOUT_REMOVE, IDC_LEAVEOUT_DEFAULTS, IDOK, IDCANCEL})
      ui::FitHeightToText(hwnd_, id);
    ui::SizeLabelToText(hwnd_, IDC_LEAVEOUT_LABEL1);
    const int side[] = {IDC_LEAVEOUT_REMOVE, IDC_LEAVEOUT_DEFAULTS, IDC_LEAVEOUT_ADD};
    int column = 0;
    // All three side buttons widen by the largest shortfall so they stay one width. Shortfalls of
    // 0, 6 and 10 widen each by 10.
    for (int id : side) column = std::max(column, ui::Shortfall(hwnd_, id));
    for (int id : side) Adjust(hwnd_, id, 0, 0, column, 0);

    RECT client;
    GetClientRect(hwnd_, &client);
    int margin = ui::PlaceOf(hwnd_, IDC_LEAVEOUT_LIST).left;
    int switches = std::max(ui::NeededWidth(Item(IDC_LEAVEOUT_SYSTEM)),
                            ui::NeededWidth(Item(IDC_LEAVEOUT_HIDDEN)));
    // The switch width plus a margin on each side, less the width after the column growth.
    // Switches 300, margin 10, client 280 and column 10 give 320 - 290 = 30; it is 0 when they
    // fit.
    int extra = std::max<int>(0, switches + 2 * margin - (client.right + column));
    for (int id : {IDC_LEAVEOUT_LIST, IDC_LEAVEOUT_PATTERN}) Adjust(hwnd_, id, 0, 0, extra, 0);
    // The side buttons move right because the list and box in front of them grew by extra.
    for (int id : side) Adjust(hwnd_, id, extra, 0, 0, 0);
    Adjust(hwnd_, IDC_LEAVEOUT_HELP, 0, 0, column + extra, 0);
    for (int id : {IDC_LEAVEOUT_SYSTEM, IDC_LEAVEOUT_HIDDEN}) {
      RECT place = ui::PlaceOf(hwnd_, id);
      // Each switch is set to exactly the wider caption's width.
      Adjust(hwnd_, id, 0, 0, switches - (place.right - place.left), 0);
    }

    // The help text is measured only after it has been widened, since its width decides its line
    // count.
    int lower = HelpShortfall();
    Adjust(hwnd_, IDC_LEAVEOUT_HELP, 0, 0, 0, lower);
    for (int id : {IDC_LEAVEOUT_SYSTEM, IDC_LEAVEOUT_HIDDEN}) Adjust(hwnd_, id, 0, lower, 0, 0);
    int cancel = ui::Shortfall(hwnd_, IDCANCEL), ok = ui::Shortfall(hwnd_, IDOK);
    // Cancel's right edge moves by the client's growth, and OK's right edge moves by that less
    // Cancel's widening. This keeps both buttons packed at the right with the same gap between
    // them.
    Adjust(hwnd_, IDCANCEL, column + extra - cancel, lower, cancel, 0);
    Adjust(hwnd_, IDOK, column + extra - cancel - ok, lower, ok, 0);
    ui::GrowClient(hwnd_, column + extra, lower);
  }

  // How many pixels the help text's lines lack in height at its width.
  int HelpShortfall() {
    HWND help = Item(IDC_LEAVEOUT_HELP);
    RECT place = ui::PlaceOf(hwnd_, IDC_LEAVEOUT_HELP);
    RECT needed{0, 0, place.right - place.left, 0};
    std::wstring text = win::Widen(win::GetText(help));
    win::ControlTextDC dc(help);
    // With DT_CALCRECT, DrawTextW draws nothing and sets needed.bottom to the height of the
    // wrapped text at the fixed width. DT_NOPREFIX keeps "&" as written.
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return std::max<int>(0, needed.bottom - (place.bottom - place.top));
  }

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  LeaveOutChoices choices_;
  std::string title_;
};

}  // namespace

bool ShowLeaveOut(HWND owner, LeaveOutChoices& choices, const std::string& title) {
  LeaveOutDialog dialog(choices, title);
  INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_LEAVEOUT), owner,
                                   LeaveOutDialog::DialogProc, reinterpret_cast<LPARAM>(&dialog));
  // Any result but 1 counts as not OK, including -1 when the dialog could not be created.
  if (result != 1) return false;
  choices = dialog.choices();
  return true;
}

}  // namespace tv
