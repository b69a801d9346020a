#include "ui/settings_dialog_win.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "backup/medium/backup_drive_win.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/center_form_win.h"
#include "platform/win/device_context_win.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "settings/settings.h"
#include "ui/dialog_win.h"
#include "ui/folder_list.h"
#include "ui/leave_out_dialog_win.h"
#include "ui/leave_out_list.h"
#include "ui/path_check_win.h"
#include "ui/settings_logic.h"
#include "ui/ui_api_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

constexpr int kWidthTwips = 5760, kHeightTwips = 4050;
constexpr int kFrameLeft = 120, kFrameTop = 840;  // controls in Frame1 add its place

constexpr win::TwipsRect kLayout[] = {
    {IDC_SETTINGS_LABEL1, 120, 120, 960, 195},
    {IDC_SETTINGS_TEXT1, 120, 360, 3855, 295},
    {IDC_SETTINGS_COMMAND3, 3960, 360, 255, 295},
    {IDC_SETTINGS_COMMAND1, 4320, 120, 1215, 375},
    {IDC_SETTINGS_COMMAND2, 4320, 600, 1215, 375},
    {IDC_SETTINGS_FRAME1, kFrameLeft, kFrameTop, 4095, 1335},
    {IDC_SETTINGS_OPTION1_1, kFrameLeft + 120, kFrameTop + 240, 2055, 255},
    {IDC_SETTINGS_OPTION1_2, kFrameLeft + 120, kFrameTop + 600, 2175, 195},
    {IDC_SETTINGS_TEXT2, kFrameLeft + 2280, kFrameTop + 570, 375, 285},
    {IDC_SETTINGS_LABEL3, kFrameLeft + 2760, kFrameTop + 600, 675, 195},
    {IDC_SETTINGS_OPTION1_3, kFrameLeft + 120, kFrameTop + 960, 3855, 195},
    {IDC_SETTINGS_LABEL4, 120, 2340, 1215, 195},
    {IDC_SETTINGS_COMBO1, 1440, 2280, 1500, 1500},  // with its drop-down list
    {IDC_SETTINGS_COMMAND4, 4320, 2250, 1215, 375},
    {IDC_SETTINGS_MODEWORDS, 120, 2760, 5415, 420},
    {IDC_SETTINGS_LABEL5, 120, 3300, 2640, 195},
    {IDC_SETTINGS_TEXT3, 2880, 3240, 375, 285},
    {IDC_SETTINGS_LABEL6, 3360, 3300, 1200, 195},
    {IDC_SETTINGS_CHECK1, 120, 3645, 5415, 255},
};

class Settings : public SettingsDialogPort, public win::DialogWindow<Settings> {
 public:
  Settings(SettingsRecord& settings, std::string title, std::vector<HWND> disabled)
      : settings_(settings), title_(std::move(title)), disabled_(std::move(disabled)) {}
  using win::DialogWindow<Settings>::DialogProc;

 private:
  friend class win::DialogWindow<Settings>;

  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        return Form_Load();
      case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
      case WM_NCDESTROY:
        Unbind();
        return FALSE;
    }
    return FALSE;
  }

  INT_PTR OnCommand(int id, int code) {
    if (id >= IDC_SETTINGS_OPTION1_1 && id <= IDC_SETTINGS_OPTION1_3) {
      if (code == BN_CLICKED) Option1Click(id - IDC_SETTINGS_OPTION1_1 + kFirstOption);
      return TRUE;
    }
    switch (id) {
      case IDC_SETTINGS_COMMAND1:
        Command1Click();
        return TRUE;  // also Enter
      case IDC_SETTINGS_COMMAND2:
        Command2Click();
        return TRUE;  // also Esc and the close box
      case IDC_SETTINGS_COMMAND3:
        Command3Click();
        return TRUE;
      case IDC_SETTINGS_COMMAND4:
        ShowLeaveOut(hwnd_, leaveOut_, title_);
        return TRUE;
      case IDC_SETTINGS_TEXT2:
        if (code == EN_CHANGE) ShowModeWords();
        return TRUE;
    }
    return FALSE;
  }

  BOOL Form_Load() {
    win::LayoutInTwips(hwnd_, kWidthTwips, kHeightTwips, kLayout);
    ShowDriveLabel(settings_.backUpPath);
    ui::SizeLabelToText(hwnd_, IDC_SETTINGS_LABEL3);
    ui::SizeLabelToText(hwnd_, IDC_SETTINGS_LABEL4);
    ui::SizeLabelToText(hwnd_, IDC_SETTINGS_LABEL5);
    ui::SizeLabelToText(hwnd_, IDC_SETTINGS_LABEL6);
    FitToTexts();
    for (int id = IDC_SETTINGS_OPTION1_1; id <= IDC_SETTINGS_OPTION1_3; ++id)
      SetWindowSubclass(Item(id), OptionKeys, 0, reinterpret_cast<DWORD_PTR>(this));
    SendDlgItemMessageW(hwnd_, IDC_SETTINGS_TEXT1, EM_LIMITTEXT, 0, 0);  // no limit
    SendDlgItemMessageW(hwnd_, IDC_SETTINGS_TEXT2, EM_LIMITTEXT, 3, 0);  // typing only
    SendDlgItemMessageW(hwnd_, IDC_SETTINGS_TEXT3, EM_LIMITTEXT, 3, 0);
    win::SetText(Item(IDC_SETTINGS_TEXT3), std::to_string(settings_.overdueDays));
    CheckDlgButton(hwnd_, IDC_SETTINGS_CHECK1,
                   settings_.rollingCheck ? BST_CHECKED : BST_UNCHECKED);
    CenterForm(hwnd_);
    win::SetText(hwnd_, title_ + " settings");
    win::SetText(Item(IDC_SETTINGS_TEXT1), settings_.backUpPath);
    int option = OptionForMode(settings_.backUpType);
    CheckOption(option);
    Option1Click(option);
    win::SetText(Item(IDC_SETTINGS_TEXT2), std::to_string(settings_.backUpFreq));
    for (const char* text : kKeepVersionsTexts)
      SendDlgItemMessageW(hwnd_, IDC_SETTINGS_COMBO1, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(win::Widen(text).c_str()));
    SendDlgItemMessageW(hwnd_, IDC_SETTINGS_COMBO1, CB_SETCURSEL,
                        KeepVersionsIndex(settings_.keepVersions), 0);
    leaveOut_ = ChoicesOf(settings_);
    return TRUE;  // the focus goes to the first tab stop, Text1
  }

  // The system's font may be wider or taller than the planned one: each caption gets the room
  // it needs, the period box and its label move along with the Schedule caption, and the frame,
  // the path box and the dialog grow so that nothing is cut; the buttons move with the frame.
  void FitToTexts() {
    using ui::Adjust;
    for (int id : {IDC_SETTINGS_TEXT1, IDC_SETTINGS_COMMAND3, IDC_SETTINGS_OPTION1_1,
                   IDC_SETTINGS_OPTION1_2, IDC_SETTINGS_OPTION1_3, IDC_SETTINGS_TEXT2,
                   IDC_SETTINGS_LABEL3, IDC_SETTINGS_LABEL4, IDC_SETTINGS_CHECK1})
      ui::FitHeightToText(hwnd_, id);
    FitVersionsChoice();
    FitOverdueRow();
    Adjust(hwnd_, IDC_SETTINGS_OPTION1_1, 0, 0, ui::Shortfall(hwnd_, IDC_SETTINGS_OPTION1_1), 0);
    Adjust(hwnd_, IDC_SETTINGS_OPTION1_3, 0, 0, ui::Shortfall(hwnd_, IDC_SETTINGS_OPTION1_3), 0);
    int grown = ui::Shortfall(hwnd_, IDC_SETTINGS_OPTION1_2);
    Adjust(hwnd_, IDC_SETTINGS_OPTION1_2, 0, 0, grown, 0);
    Adjust(hwnd_, IDC_SETTINGS_TEXT2, grown, 0, 0, 0);
    Adjust(hwnd_, IDC_SETTINGS_LABEL3, grown, 0, 0, 0);

    int margin = win::TwipsToPixelsX(120);
    int needed = 0;
    // The check box's caption, at its full width, may ask for a wider dialog too.
    int check = ui::Shortfall(hwnd_, IDC_SETTINGS_CHECK1);
    Adjust(hwnd_, IDC_SETTINGS_CHECK1, 0, 0, check, 0);
    for (int id : {IDC_SETTINGS_OPTION1_1, IDC_SETTINGS_OPTION1_3, IDC_SETTINGS_LABEL3,
                   IDC_SETTINGS_COMBO1, IDC_SETTINGS_LABEL6, IDC_SETTINGS_CHECK1})
      needed = std::max<int>(needed, ui::PlaceOf(hwnd_, id).right + margin);
    RECT frame = ui::PlaceOf(hwnd_, IDC_SETTINGS_FRAME1);
    needed = std::max<int>(needed, frame.left + ui::NeededWidth(Item(IDC_SETTINGS_FRAME1)));
    int wider = std::max<int>(0, needed - frame.right);
    Adjust(hwnd_, IDC_SETTINGS_FRAME1, 0, 0, wider, 0);
    Adjust(hwnd_, IDC_SETTINGS_TEXT1, 0, 0, wider, 0);
    Adjust(hwnd_, IDC_SETTINGS_COMMAND3, wider, 0, 0, 0);
    int buttons = std::max({ui::Shortfall(hwnd_, IDC_SETTINGS_COMMAND1),
                            ui::Shortfall(hwnd_, IDC_SETTINGS_COMMAND2),
                            ui::Shortfall(hwnd_, IDC_SETTINGS_COMMAND4)});
    Adjust(hwnd_, IDC_SETTINGS_COMMAND1, wider, 0, buttons, 0);
    Adjust(hwnd_, IDC_SETTINGS_COMMAND2, wider, 0, buttons, 0);
    Adjust(hwnd_, IDC_SETTINGS_COMMAND4, wider, 0, buttons, 0);
    Adjust(hwnd_, IDC_SETTINGS_MODEWORDS, 0, 0, wider + buttons, 0);
    int taller = TwoLinesShortfall(IDC_SETTINGS_MODEWORDS);
    Adjust(hwnd_, IDC_SETTINGS_MODEWORDS, 0, 0, 0, taller);
    // The rows below the mode's words move down with them.
    for (int id : {IDC_SETTINGS_LABEL5, IDC_SETTINGS_TEXT3, IDC_SETTINGS_LABEL6})
      Adjust(hwnd_, id, 0, taller, 0, 0);
    // The check box keeps its gap below the overdue row, however tall that row grew.
    int below = ui::PlaceOf(hwnd_, IDC_SETTINGS_TEXT3).bottom + win::TwipsToPixelsY(120) -
                ui::PlaceOf(hwnd_, IDC_SETTINGS_CHECK1).top;
    Adjust(hwnd_, IDC_SETTINGS_CHECK1, 0, below, wider + buttons - check, 0);
    taller += below;
    ui::GrowClient(hwnd_, wider + buttons, taller);
  }

  // The mode's words take at most two lines in any font.
  int TwoLinesShortfall(int id) {
    RECT place = ui::PlaceOf(hwnd_, id);
    return std::max(0, 2 * ui::TextHeight(Item(id)) - static_cast<int>(place.bottom - place.top));
  }

  // When the chosen mode backs up, with the period typed so far.
  void ShowModeWords() {
    int period = std::atoi(win::GetText(Item(IDC_SETTINGS_TEXT2)).c_str());
    if (period <= 0) period = settings_.backUpFreq;
    win::SetText(Item(IDC_SETTINGS_MODEWORDS),
                 ModeWhenText(static_cast<BackupMode>(shownMode_), period));
  }

  // The versions choice follows its label, as wide as its longest choice and its arrow.
  void FitVersionsChoice() {
    HWND combo = Item(IDC_SETTINGS_COMBO1);
    win::ControlTextDC dc(combo);
    int widest = 0;
    for (const char* text : kKeepVersionsTexts)
      widest = std::max<int>(widest, dc.Extent(win::Widen(text)).cx);
    RECT label = ui::PlaceOf(hwnd_, IDC_SETTINGS_LABEL4);
    RECT place = ui::PlaceOf(hwnd_, IDC_SETTINGS_COMBO1);
    int left = label.right + win::TwipsToPixelsX(120);
    int width = std::max<int>(place.right - place.left,
                              widest + GetSystemMetrics(SM_CXVSCROLL) + win::TwipsToPixelsX(180));
    MoveWindow(combo, left, place.top, width, place.bottom - place.top, TRUE);
    // The closed box's height follows the font; the label sits on its middle line.
    RECT closed;
    GetWindowRect(combo, &closed);
    int middle = place.top + (closed.bottom - closed.top) / 2;
    ui::Adjust(hwnd_, IDC_SETTINGS_LABEL4, 0, middle - (label.top + label.bottom) / 2, 0, 0);
  }

  // The days box follows its label, and "days" follows the box, each on the box's middle line.
  void FitOverdueRow() {
    ui::FitHeightToText(hwnd_, IDC_SETTINGS_TEXT3);
    int gap = win::TwipsToPixelsX(120);
    RECT label = ui::PlaceOf(hwnd_, IDC_SETTINGS_LABEL5);
    RECT box = ui::PlaceOf(hwnd_, IDC_SETTINGS_TEXT3);
    ui::Adjust(hwnd_, IDC_SETTINGS_TEXT3, label.right + gap - box.left, 0, 0, 0);
    box = ui::PlaceOf(hwnd_, IDC_SETTINGS_TEXT3);
    int middle = (box.top + box.bottom) / 2;
    ui::Adjust(hwnd_, IDC_SETTINGS_LABEL5, 0, middle - (label.top + label.bottom) / 2, 0, 0);
    RECT days = ui::PlaceOf(hwnd_, IDC_SETTINGS_LABEL6);
    ui::Adjust(hwnd_, IDC_SETTINGS_LABEL6, box.right + gap - days.left,
               middle - (days.top + days.bottom) / 2, 0, 0);
  }

  // The period box, its label and "..." stand between the option buttons in the tab order, so
  // the dialog manager's own arrow keys would wander off to them or stop short of Immediately:
  // the arrows move round the three options, and Tab stops only at the selected one.
  static LRESULT CALLBACK OptionKeys(HWND button, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR self) {
    switch (msg) {
      case WM_GETDLGCODE:
        return DefSubclassProc(button, msg, wParam, lParam) | DLGC_WANTARROWS;
      case WM_KEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_LEFT) {
          int step = wParam == VK_DOWN || wParam == VK_RIGHT ? 1 : -1;
          reinterpret_cast<Settings*>(self)->MoveToOption(GetDlgCtrlID(button), step);
          return 0;
        }
        break;
      case WM_NCDESTROY:
        RemoveWindowSubclass(button, OptionKeys, 0);
        break;
    }
    return DefSubclassProc(button, msg, wParam, lParam);
  }

  void MoveToOption(int fromId, int step) {
    int index = NeighbourOption(fromId - IDC_SETTINGS_OPTION1_1 + kFirstOption, step);
    HWND target = Item(IDC_SETTINGS_OPTION1_1 + index - kFirstOption);
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    // Focus from the keyboard selects an option button; click it when that did not happen.
    if (SendMessageW(target, BM_GETCHECK, 0, 0) != BST_CHECKED)
      SendMessageW(target, BM_CLICK, 0, 0);
  }

  void Option1Click(int index) {
    CheckOption(index);
    for (int id = IDC_SETTINGS_OPTION1_1; id <= IDC_SETTINGS_OPTION1_3; ++id) {
      HWND option = Item(id);
      LONG_PTR style = GetWindowLongPtrW(option, GWL_STYLE) & ~WS_TABSTOP;
      if (id == IDC_SETTINGS_OPTION1_1 + index - kFirstOption) style |= WS_TABSTOP;
      SetWindowLongPtrW(option, GWL_STYLE, style);
    }
    EnableWindow(Item(IDC_SETTINGS_TEXT2), PeriodEnabledFor(index));
    tag_ = TagFor(index);
    shownMode_ = index;  // the option's index is the mode's stored number
    ShowModeWords();
  }

  // Browse.
  void Command3Click() {
    std::string path = BrowseForFolder(hwnd_, win::GetText(Item(IDC_SETTINGS_TEXT1)));
    if (path.empty()) return;
    win::SetText(Item(IDC_SETTINGS_TEXT1), path);
    chosen_ = true;
    ShowDriveLabel(path);
  }

  // The drive's label beside the caption, so that a stick is known by its name.
  void ShowDriveLabel(const std::string& path) {
    std::string label = IsFullPath(path) ? VolumeOf(path).label : std::string();
    win::SetText(Item(IDC_SETTINGS_LABEL1),
                 label.empty() ? "Backup path:" : "Backup path (on " + label + "):");
    ui::SizeLabelToText(hwnd_, IDC_SETTINGS_LABEL1);
  }

  // The folder chosen (with the picker, or typed anew) becomes this backup's: it gets the id, or
  // keeps the one it has. Left as it was, it is left alone: a folder of another backup's found
  // at the same path is only taken when the user chooses it.
  void MarkChosenFolder() {
    bool changed = !EqualsIgnoringCase(NormalPath(settings_.backUpPath), NormalPath(loadedPath_));
    if (!chosen_ && !changed && !settings_.backUpMark.id.empty()) return;
    BackupFolderClaim claim = ClaimBackupFolder(settings_.backUpPath, {});
    VolumeHints volume = VolumeOf(settings_.backUpPath);
    settings_.backUpMark = {claim.id, volume.serial, volume.label};
  }

  // OK.
  void Command1Click() {
    SettingsFields fields{win::GetText(Item(IDC_SETTINGS_TEXT1)), tag_,
                          win::GetText(Item(IDC_SETTINGS_TEXT2))};
    ui::DiskPathChecker checker;
    SettingsOk(fields, ui::UserDecimalSeparator(), checker, *this, settings_);
  }

  // Cancel.
  void Command2Click() {
    // The other windows come back before this one goes, so activation returns to them.
    ui::EnableWindows(disabled_);
    EndDialog(hwnd_, 0);
  }

  // What the OK handler does to the dialog.
  void Beep() override { MessageBeep(MB_OK); }
  void ShowBox(std::string_view text, BoxIcon icon) override {
    UINT flags = MB_OK | (icon == BoxIcon::kStop ? MB_ICONERROR : MB_ICONEXCLAMATION);
    win::ShowMessage(hwnd_, text, title_, flags);
  }
  bool AskYesNo(std::string_view text) override {
    return win::ShowMessage(hwnd_, text, title_, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void FocusPathBox() override {
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_SETTINGS_TEXT1)), TRUE);
  }
  // After OK has stored its fields: the choices added beside them go with them.
  void CloseDialog() override {
    MarkChosenFolder();
    StoreChoices(leaveOut_, settings_);
    int keep =
        static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_SETTINGS_COMBO1, CB_GETCURSEL, 0, 0));
    settings_.keepVersions = KeepVersionsAt(keep);
    settings_.rollingCheck = IsDlgButtonChecked(hwnd_, IDC_SETTINGS_CHECK1) == BST_CHECKED;
    // Digits only (ES_NUMBER); an empty box keeps the days as they were.
    if (std::optional<int64_t> days =
            ReadNumberIfAny(win::GetText(Item(IDC_SETTINGS_TEXT3)), 0, kMaxOverdueDays))
      settings_.overdueDays = static_cast<int32_t>(*days);
    Command2Click();
  }

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  void CheckOption(int index) {
    CheckRadioButton(hwnd_, IDC_SETTINGS_OPTION1_1, IDC_SETTINGS_OPTION1_3,
                     IDC_SETTINGS_OPTION1_1 + index - kFirstOption);
  }

  SettingsRecord& settings_;
  std::string title_;
  std::string tag_;
  int shownMode_ = static_cast<int>(kDefaultMode);  // the mode whose words are shown
  std::vector<HWND> disabled_;
  std::string loadedPath_ = settings_.backUpPath;
  bool chosen_ = false;       // the picker chose the path
  LeaveOutChoices leaveOut_;  // as the Leave out dialog left them, stored on OK
};

}  // namespace

void ShowSettings(SettingsRecord& settings, const std::string& title) {
  HWND active = GetActiveWindow();
  std::vector<HWND> disabled = ui::DisableThreadWindows();
  // A hidden stand-in owner keeps the dialog off the taskbar without tying it to a window of
  // the program.
  win::UniqueWindow standIn = win::HiddenOwnerWindow();
  Settings dialog(settings, title, disabled);
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), standIn.get(),
                  Settings::DialogProc, reinterpret_cast<LPARAM>(&dialog));
  ui::EnableWindows(disabled);
  standIn.reset();
  if (active && IsWindow(active)) SetActiveWindow(active);
}

}  // namespace tv
