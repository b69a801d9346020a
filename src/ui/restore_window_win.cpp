// RestoreFiles, the Restore window: the window itself, its commands and what it shows of its state.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include "backup/pass/backup_runner_win.h"
#include "platform/win/center_form_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "settings/settings_service.h"
#include "ui/dialog_win.h"
#include "ui/restore_files_win.h"
#include "ui/restore_window.h"
#include "ui/ui_ids.h"

namespace tv {

RestoreFiles::RestoreFiles(const std::string& title, const SettingsRecord& settings,
                           win::AppWindows& windows, BackupRunner& runner, std::string startPath,
                           std::function<void()> onGone)
    : title_(title),
      settings_(settings),
      windows_(windows),
      runner_(runner),
      pendingPath_(std::move(startPath)),
      onGone_(std::move(onGone)) {}

void RestoreFiles::OpenAt(const std::string& path) {
  if (path.empty()) return;
  pendingPath_ = path;
  if (index_) ShowPending();
}

INT_PTR RestoreFiles::Handle(UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      return Form_Load();
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_CLOSE:
      Close();
      return TRUE;
    case WM_NCDESTROY:
      Form_Unload();
      return TRUE;
  }
  return FALSE;
}

INT_PTR RestoreFiles::OnCommand(int id, int code) {
  switch (id) {
    case IDC_RESTORE_FINDBUTTON:
      Search();
      return TRUE;
    case IDC_RESTORE_UP:
      Up();
      return TRUE;
    case IDC_RESTORE_ITEMS:
      if (code == LBN_SELCHANGE) ShowVersions();
      if (code == LBN_DBLCLK) OpenSelected();
      return TRUE;
    case IDC_RESTORE_RESTORE:
      RestoreHere();
      return TRUE;
    case IDC_RESTORE_RESTORETO:
      RestoreElsewhere();
      return TRUE;
    case IDC_RESTORE_ASOF:
      RestoreFolderAsOf();
      return TRUE;
    case IDC_RESTORE_CANCEL:
      CancelRestore();
      return TRUE;
    case IDC_RESTORE_CLOSE:
      Close();
      return TRUE;
  }
  return FALSE;
}

BOOL RestoreFiles::Form_Load() {
  windows_.Opened();
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win::ProgramIcon(true)));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win::ProgramIcon(false)));
  win::SetText(hwnd_, "Restore files - " + title_);
  Layout();
  CenterForm(hwnd_);
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_WHEN, DTM_SETFORMATW, 0,
                      reinterpret_cast<LPARAM>(L"yyyy'-'MM'-'dd  HH':'mm':'ss"));
  ReadBackup();
  return TRUE;
}

// The window goes: a restore that runs ends after its file and tells it nothing more, the reading
// ends early, and what it left for the window is dropped with the object.
void RestoreFiles::Form_Unload() {
  if (restore_) restore_->Leave();
  restore_.reset();
  stop_ = true;
  if (readingStop_) *readingStop_ = true;
  onGone_();
  Unbind();
  windows_.Closed();
  destroyed_ = true;
}

void RestoreFiles::Close() {
  if (restoring_) {
    std::optional<int> answer =
        Ask("A restore is running. Stop it after the file being restored and close?",
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
  }
  if (!Gone()) DestroyWindow(hwnd_);
}

std::optional<int> RestoreFiles::Ask(const std::string& text, UINT flags) {
  int answer = win::ShowMessage(hwnd_, text, title_, flags);
  if (Gone()) return std::nullopt;
  return answer;
}

void RestoreFiles::SetStatus(const std::string& text) {
  win::SetText(Item_(IDC_RESTORE_STATUS), text);
}

void RestoreFiles::EnableActions() {
  bool ready = index_ && !reading_ && !restoring_;
  std::optional<Item> item = ready ? SelectedItem() : std::nullopt;
  bool folder = ready && ChosenFolder().has_value();
  for (int id : {IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO})
    EnableWindow(Item_(id), ready && (item.has_value() || folder));
  EnableWindow(Item_(IDC_RESTORE_ASOF), folder);
  EnableWindow(Item_(IDC_RESTORE_CANCEL), restoring_);
}

void RestoreWindow::Show(const std::string& path) {
  if (open_) {
    ui::BringToFront(open_->Window());
    open_->OpenAt(path);
    return;
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_DATE_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  auto window = std::make_unique<RestoreFiles>(title_, settings_.Snapshot(), windows_, runner_, path,
                                               [this] { open_ = nullptr; });
  if (ui::OpenModeless(IDD_RESTORE, RestoreFiles::Proc, window.get())) open_ = window.release();
}

}  // namespace tv
