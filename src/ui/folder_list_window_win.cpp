// TessvaleMain, the folder list window: a modeless dialog from the resources.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <memory>

#include "backup/medium/backup_drive_win.h"
#include "common/identity.h"
#include "paths/paths.h"
#include "platform/win/center_form_win.h"
#include "platform/win/device_context_win.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "settings/settings.h"
#include "settings/settings_service.h"
#include "ui/dialog_win.h"
#include "ui/folder_list.h"
#include "ui/folder_list_window.h"
#include "ui/settings_dialog_win.h"
#include "ui/ui_api_win.h"
#include "ui/ui_ids.h"
#include "web/web_links.h"

namespace tv {

namespace {

// Below the planned window, a line that tells the state of the settings.
constexpr int kWidthTwips = 6255, kHeightTwips = 5730;

constexpr win::TwipsRect kLayout[] = {
    {IDC_MAIN_LABEL1, 120, 120, 1320, 195},     {IDC_MAIN_LIST1, 120, 360, 4695, 4740},
    {IDC_MAIN_COMMAND1, 4920, 360, 1215, 375},  {IDC_MAIN_COMMAND2, 4920, 840, 1215, 375},
    {IDC_MAIN_COMMAND4, 4920, 1440, 1215, 375}, {IDC_MAIN_COMMAND3, 4920, 2040, 1215, 375},
    {IDC_MAIN_COMMAND5, 4920, 2640, 1215, 375}, {IDC_MAIN_BACKUPNOW, 4920, 3240, 1215, 375},
    {IDC_MAIN_STATUS, 120, 5190, 6015, 420},
};

// Where the settings being edited would send the folders, and whether anything is missing.
FolderListState StateOf(const SettingsRecord& settings) {
  DWORD attributes = GetFileAttributesW(win::Widen(settings.backUpPath).c_str());
  return {!settings.folderList.empty(),
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY),
          settings.backUpPath,
          BackupDriveLabel(settings.backUpPath, settings.backUpMark.label),
          settings.backUpType,
          settings.backUpFreq};
}

}  // namespace

class TessvaleMain : public win::DialogWindow<TessvaleMain> {
 public:
  // onGone runs when the window is destroyed, just before the object deletes itself.
  TessvaleMain(const ProgramIdentity& identity, SettingsService& settings, win::AppWindows& windows,
               std::function<void()> onSaved, std::function<void()> onGone,
               std::function<void()> onRestore, std::function<void()> onBackUpNow,
               std::function<void()> onHistory)
      : identity_(identity),
        settings_(settings),
        edited_(settings.Snapshot()),
        windows_(windows),
        onSaved_(std::move(onSaved)),
        onGone_(std::move(onGone)),
        onRestore_(std::move(onRestore)),
        onBackUpNow_(std::move(onBackUpNow)),
        onHistory_(std::move(onHistory)),
        list_(edited_.folderList) {}

  HWND Window() const { return hwnd_; }

 private:
  friend class FolderListWindow;
  friend class win::DialogWindow<TessvaleMain>;

  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        return Form_Load();
      case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
      case WM_CLOSE:  // the close box saves nothing
        DestroyWindow(hwnd_);
        return TRUE;
      case WM_NCDESTROY:
        onGone_();
        Unbind();
        windows_.Closed();
        delete this;
        return TRUE;
    }
    return FALSE;
  }

  INT_PTR OnCommand(int id, int code) {
    switch (id) {
      case IDC_MAIN_LIST1:
        if (code == LBN_SELCHANGE) List1Click();
        return TRUE;
      case IDC_MAIN_COMMAND1:
        Command1Click();
        return TRUE;
      case IDC_MAIN_COMMAND2:
        Command2Click();
        return TRUE;
      case IDC_MAIN_COMMAND3:
        Command3Click();
        return TRUE;
      case IDC_MAIN_COMMAND4:
        Command4Click();
        return TRUE;
      case IDC_MAIN_COMMAND5:
        Command5Click();
        return TRUE;
      case IDC_MAIN_BACKUPNOW:
        BackUpNowClick();
        return TRUE;
      case IDM_mnu_File_Exit:
        mnu_File_ExitClick();
        return TRUE;
      case IDM_mnu_File_Restore:
        if (onRestore_) onRestore_();
        return TRUE;
      case IDM_mnu_File_History:
        if (onHistory_) onHistory_();
        return TRUE;
      case IDM_mnu_Folder_Add:
        mnu_Folder_AddClick();
        return TRUE;
      case IDM_mnu_Folder_Remove:
        mnu_Folder_RemoveClick();
        return TRUE;
      case IDM_mnu_Options_Settings:
        mnu_Options_SettingsClick();
        return TRUE;
      case IDM_mnu_Help_Contents:
        mnu_Help_ContentsClick();
        return TRUE;
      case IDM_mnu_Help_SendFeedback:
        mnu_Help_SendFeedbackClick();
        return TRUE;
      case IDM_mnuHelp_Products:
        mnuHelp_ProductsClick();
        return TRUE;
      case IDM_mnu_Help_KivoWebPage:
        mnu_Help_KivoWebPageClick();
        return TRUE;
      case IDM_mnu_Help_FreeStuff:
        mnu_Help_FreeStuffClick();
        return TRUE;
      case IDM_mnu_Help_OnTheWeb_ProgrammersCorner:
        mnu_Help_OnTheWeb_ProgrammersCornerClick();
        return TRUE;
      case IDM_mnu_Help_About:
        mnu_Help_AboutClick();
        return TRUE;
    }
    return TRUE;  // no default or cancel button: Enter and Esc do nothing here
  }

  BOOL Form_Load() {
    windows_.Opened();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win::ProgramIcon(true)));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win::ProgramIcon(false)));
    win::LayoutInTwips(hwnd_, kWidthTwips, kHeightTwips, kLayout);
    ui::SizeLabelToText(hwnd_, IDC_MAIN_LABEL1);
    FitButtonsToTexts();
    CenterForm(hwnd_);
    win::SetText(hwnd_, identity_.title);
    for (const auto& folder : list_.Items()) ListMessage(LB_ADDSTRING, 0, Wide(folder).c_str());
    ShowSelection();
    UpdateScrollWidth();
    ShowStatus();
    return TRUE;  // the focus goes to the first tab stop, List1
  }

  // A font wider than the planned one widens the column of buttons, and the window with it.
  void FitButtonsToTexts() {
    constexpr int kButtons[] = {IDC_MAIN_COMMAND1, IDC_MAIN_COMMAND2, IDC_MAIN_COMMAND3,
                                IDC_MAIN_COMMAND4, IDC_MAIN_COMMAND5, IDC_MAIN_BACKUPNOW};
    int lacking = 0;
    for (int id : kButtons) lacking = std::max(lacking, ui::Shortfall(hwnd_, id));
    if (lacking == 0) return;
    for (int id : kButtons) ui::Adjust(hwnd_, id, 0, 0, lacking, 0);
    ui::Adjust(hwnd_, IDC_MAIN_STATUS, 0, 0, lacking, 0);
    ui::GrowClient(hwnd_, lacking, 0);
  }

  // The status line tells what the edited settings lack, or where and when the folders go; a
  // longer text makes the line, and the window, taller.
  void ShowStatus() {
    std::wstring text = Wide(FolderListStatusText(StateOf(edited_)));
    HWND status = GetDlgItem(hwnd_, IDC_MAIN_STATUS);
    SetWindowTextW(status, text.c_str());
    RECT place = ui::PlaceOf(hwnd_, IDC_MAIN_STATUS);
    RECT needed{0, 0, place.right - place.left, 0};
    win::ControlTextDC dc(status);
    DrawTextW(dc.get(), text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    int lacking = needed.bottom - (place.bottom - place.top);
    if (lacking <= 0) return;
    ui::Adjust(hwnd_, IDC_MAIN_STATUS, 0, 0, 0, lacking);
    ui::GrowClient(hwnd_, 0, lacking);
  }

  void List1Click() { list_.Select(static_cast<int>(ListMessage(LB_GETCURSEL, 0, nullptr))); }

  // Add.
  void Command1Click() {
    List1Click();
    // A longer list could not be stored: its count would wrap and the save would lose the list.
    if (list_.Full()) {
      win::ShowMessage(hwnd_, FolderListFullText(""), identity_.title, MB_OK | MB_ICONWARNING);
      return;
    }
    std::string folder = BrowseForFolder(hwnd_, list_.SelectedText());
    if (folder.empty()) return;
    int index = list_.Add(folder);
    ListMessage(LB_INSERTSTRING, index, Wide(folder).c_str());
    ShowSelection();
    UpdateScrollWidth();
    list_.StoreInto(edited_);
    ShowStatus();
  }

  // Remove.
  void Command2Click() {
    List1Click();
    std::string folder = list_.SelectedText();
    if (folder.empty()) return;
    int answer = win::ShowMessage(hwnd_, RemoveQuestion(folder), identity_.title,
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
    int removed = list_.Selection();
    list_.RemoveSelected();
    ListMessage(LB_DELETESTRING, removed, nullptr);
    ShowSelection();
    UpdateScrollWidth();
    list_.StoreInto(edited_);
    ShowStatus();
    if (!list_.Items().empty()) {
      SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(List()), TRUE);
    }
  }

  // Close: saves the list and the settings; whoever is told of it may end the program. A save
  // the store refuses is told, and the window stays open with the edits.
  void Command3Click() {
    list_.StoreInto(edited_);
    if (!settings_.Save(edited_)) {
      win::ShowMessage(hwnd_, SettingsNotSavedText(), identity_.title, MB_OK | MB_ICONERROR);
      return;
    }
    onSaved_();
    DestroyWindow(hwnd_);
  }

  // Settings: edits this window's copy, saved by Close.
  void Command4Click() {
    ShowSettings(edited_, identity_.title);
    ShowStatus();
  }

  // Back up now: the pass backs up what the window shows, so the edits are saved first, as Close
  // saves them; the window stays open.
  void BackUpNowClick() {
    list_.StoreInto(edited_);
    if (!settings_.Save(edited_)) {
      win::ShowMessage(hwnd_, SettingsNotSavedText(), identity_.title, MB_OK | MB_ICONERROR);
      return;
    }
    onBackUpNow_();
  }

  // About.
  void Command5Click() {
    std::wstring other = Wide(VersionLine(identity_) + "\n" + identity_.legalNotice);
    ShellAboutW(hwnd_, L"", other.c_str(), win::ProgramIcon(true));
  }

  void mnu_File_ExitClick() { Command3Click(); }
  void mnu_Folder_AddClick() { Command1Click(); }
  void mnu_Folder_RemoveClick() { Command2Click(); }
  void mnu_Options_SettingsClick() { Command4Click(); }
  void mnu_Help_AboutClick() { Command5Click(); }
  void mnu_Help_ContentsClick() { OpenWebPage(HelpContentsUrl(identity_.productName)); }
  void mnu_Help_SendFeedbackClick() { OpenWebPage(FeedbackMailUrl(identity_.title)); }
  void mnuHelp_ProductsClick() { OpenWebPage(ProductUpdatesUrl(identity_.productName)); }
  void mnu_Help_KivoWebPageClick() { OpenWebPage(MakerHomePageUrl()); }
  void mnu_Help_FreeStuffClick() { OpenWebPage(FreeStuffUrl()); }
  void mnu_Help_OnTheWeb_ProgrammersCornerClick() { OpenWebPage(ProgrammersCornerUrl()); }

  HWND List() const { return GetDlgItem(hwnd_, IDC_MAIN_LIST1); }
  LRESULT ListMessage(UINT msg, WPARAM wParam, const wchar_t* text) {
    return SendMessageW(List(), msg, wParam, reinterpret_cast<LPARAM>(text));
  }
  static std::wstring Wide(const std::string& text) { return win::Widen(text); }
  void ShowSelection() {
    ListMessage(LB_SETCURSEL, static_cast<WPARAM>(list_.Selection()), nullptr);
  }

  // Long paths can be scrolled into view sideways.
  void UpdateScrollWidth() {
    HWND list = List();
    win::ControlTextDC dc(list);
    int widest = 0;
    for (const auto& folder : list_.Items())
      widest = std::max<int>(widest, dc.Extent(Wide(folder)).cx);
    SendMessageW(list, LB_SETHORIZONTALEXTENT, widest + 4, 0);
  }

  const ProgramIdentity& identity_;
  SettingsService& settings_;
  SettingsRecord edited_;  // the saved settings as this window changes them, until Close
  win::AppWindows& windows_;
  std::function<void()> onSaved_;
  std::function<void()> onGone_;
  std::function<void()> onRestore_;
  std::function<void()> onBackUpNow_;
  std::function<void()> onHistory_;
  FolderListModel list_;
};

void FolderListWindow::Show() {
  if (open_) {
    ui::BringToFront(open_->Window());
    return;
  }
  auto window = std::make_unique<TessvaleMain>(
      identity_, settings_, windows_, onSaved_, [this] { open_ = nullptr; }, onRestore_,
      onBackUpNow_, onHistory_);
  if (ui::OpenModeless(IDD_TESSVALEMAIN, TessvaleMain::DialogProc, window.get()))
    open_ = window.release();
}

}  // namespace tv
