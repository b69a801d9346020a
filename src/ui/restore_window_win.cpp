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

namespace {

// How often the history is looked at for passes and restores that ended (a look is one call).
constexpr UINT_PTR kLookAtHistoryTimer = 1;
// LookAtHistory runs every two seconds while the window is open.
constexpr UINT kLookAtHistoryMs = 2000;

}  // namespace

// startPath waits in pendingPath_ until the backup has been read; onGone is called from
// Form_Unload.
RestoreFiles::RestoreFiles(const std::string& title, const SettingsRecord& settings,
                           win::AppWindows& windows, BackupRunner& runner, std::string startPath,
                           std::function<void()> onGone)
    : title_(title),
      settings_(settings),
      windows_(windows),
      runner_(runner),
      pendingPath_(std::move(startPath)),
      onGone_(std::move(onGone)) {}

// An empty path keeps whatever is shown; without an index the path is only stored for later.
void RestoreFiles::OpenAt(const std::string& path) {
  if (path.empty()) return;
  pendingPath_ = path;
  if (index_) ShowPending();
}

INT_PTR RestoreFiles::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      return Form_Load();
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY:
      // List notifications are ignored until the backup has been read.
      return index_ ? OnNotify(*reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_SIZE:
      // A minimized window has no client area to lay out.
      if (wParam != SIZE_MINIMIZED) Layout();
      return TRUE;
    case WM_GETMINMAXINFO: {
      SIZE least = LeastSize();
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.cx, least.cy};
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kLookAtHistoryTimer) LookAtHistory();
      return TRUE;
    case WM_CLOSE:
      Close();
      return TRUE;
    case WM_DESTROY:
      NoteDraggedWidths();  // while the lists are still there
      return FALSE;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message the window gets, so the object's teardown happens here.
      Form_Unload();
      return TRUE;
  }
  return FALSE;
}

INT_PTR RestoreFiles::OnCommand(int id, int code) {
  switch (id) {
    case IDC_RESTORE_FINDBUTTON:
      // Enter: in the lists it opens the folder or version chosen; elsewhere it finds.
      if (GetFocus() == Item_(IDC_RESTORE_ITEMS))
        OpenSelected();
      else if (GetFocus() == Item_(IDC_RESTORE_VERSIONS))
        OpenVersion();
      else
        Search();
      return TRUE;
    case IDC_RESTORE_UP:
      Up();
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
    case IDC_RESTORE_TIMES:
      // Only a change of selection shows a time; other combo box notifications are ignored.
      if (code == CBN_SELCHANGE) TimeChosen();
      return TRUE;
    case IDC_RESTORE_PREVIOUS:
      StepTime(true);
      return TRUE;
    case IDC_RESTORE_NEXT:
      StepTime(false);
      return TRUE;
    case IDC_RESTORE_OPEN:
      OpenVersion();
      return TRUE;
    case IDC_RESTORE_RETRY:
      TryAgain();
      return TRUE;
  }
  return FALSE;
}

// windows_.Opened here pairs with windows_.Closed in Form_Unload, and the timer starts only after
// ReadBackup has begun.
BOOL RestoreFiles::Form_Load() {
  windows_.Opened();
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win::ProgramIcon(true)));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win::ProgramIcon(false)));
  win::SetText(hwnd_, "Restore files - " + title_);
  SetUpLists();
  PlaceWindow();
  Layout();
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_WHEN, DTM_SETFORMATW, 0,
                      reinterpret_cast<LPARAM>(L"yyyy'-'MM'-'dd  HH':'mm':'ss"));
  ReadBackup();
  SetTimer(hwnd_, kLookAtHistoryTimer, kLookAtHistoryMs, nullptr);
  return TRUE;
}

// The window goes: a restore that runs ends after its file and tells it nothing more, the reading
// ends early, and what it left for the window is dropped with the object.
void RestoreFiles::Form_Unload() {
  // The timer stops first so that LookAtHistory cannot run during teardown.
  KillTimer(hwnd_, kLookAtHistoryTimer);
  RememberPlace();
  if (restore_) restore_->Leave();
  restore_.reset();
  stop_ = true;
  // readingStop_ points to a flag the reading checks, so it stops early.
  if (readingStop_) *readingStop_ = true;
  // The call into RestoreWindow clears its open_, so a later Show creates a new window.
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
    // Both No and a window destroyed while the box was up (nullopt) leave without closing.
    if (answer != IDYES) return;
  }
  // The window may already be gone if it was destroyed during the question.
  if (!Gone()) DestroyWindow(hwnd_);
}

std::optional<int> RestoreFiles::Ask(const std::string& text, UINT flags) {
  int answer = win::ShowMessage(hwnd_, text, title_, flags);
  // The message box runs its own message loop, so the window can be destroyed before it returns.
  if (Gone()) return std::nullopt;
  return answer;
}

void RestoreFiles::SetStatus(const std::string& text) {
  win::SetText(Item_(IDC_RESTORE_STATUS), text);
}

void RestoreFiles::EnableActions() {
  // No action while the backup is read, a restore runs or versions are still loading.
  bool ready = index_ && !reading_ && !restoring_ && !versionsPending_;
  std::optional<Item> item = ready ? SelectedItem() : std::nullopt;
  bool folder = ready && ChosenFolder().has_value();
  for (int id : {IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO})
    EnableWindow(Item_(id), ready && (item.has_value() || folder));
  EnableWindow(Item_(IDC_RESTORE_OPEN),
               ready && item && !item->isFolder && SelectedVersion().has_value());
  // Restoring a folder as of a time needs a real folder, not search results or the root.
  EnableWindow(Item_(IDC_RESTORE_ASOF), ready && !searching_ && folder_ != RestoreIndex::kRoot);
  // Cancel depends only on a running restore, not on ready.
  EnableWindow(Item_(IDC_RESTORE_CANCEL), restoring_);
  EnableTimes();
}

void RestoreWindow::Show(const std::string& path) {
  // A second Show reuses the open window and moves it to the path.
  if (open_) {
    ui::BringToFront(open_->Window());
    open_->OpenAt(path);
    return;
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls),
                                ICC_DATE_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // The settings are copied when the window opens, so later changes do not reach it.
  auto window = std::make_unique<RestoreFiles>(title_, settings_.Snapshot(), windows_, runner_,
                                               path, [this] { open_ = nullptr; });
  // Ownership passes to the window only when it opens; if opening fails, the unique_ptr deletes
  // the object.
  if (ui::OpenModeless(IDD_RESTORE, RestoreFiles::Proc, window.get())) open_ = window.release();
}

}  // namespace tv
