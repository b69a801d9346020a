// RestoreFiles, the Restore window: a modeless dialog from the resources. The backup is read on a
// thread of the window's own; restores run there too, and tell their progress to the window.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_runner_win.h"
#include "backup/pass/pass_log.h"
#include "backup/pass/pass_log_win.h"
#include "backup/pass/progress_throttle.h"
#include "backup/restore/restore_index.h"
#include "backup/restore/restore_run.h"
#include "backup/versions/version_upkeep.h"
#include "common/text.h"
#include "history/history_file_win.h"
#include "history/pass_history.h"
#include "paths/paths.h"
#include "platform/win/center_form_win.h"
#include "platform/win/device_context_win.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/error_text_win.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_tasks_win.h"
#include "platform/win/window_win.h"
#include "settings/settings.h"
#include "ui/dialog_win.h"
#include "ui/restore_window.h"
#include "ui/ui_api_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

constexpr UINT kTasksFinished = WM_APP + 1;
constexpr UINT kRestoreProgress = WM_APP + 2;
constexpr UINT kRestoreFinished = WM_APP + 3;
constexpr size_t kMostResults = 5000;   // search results shown
constexpr size_t kMarkedResults = 200;  // search results whose sources are looked at
constexpr size_t kListingThreads = 4;   // listings under Wine mostly wait: several at once pay

// The client area planned at 96 pixels per inch, in twips, and the margin and gaps.
constexpr int kWidthTwips = 10800, kHeightTwips = 7200, kMarginTwips = 120;

FILETIME AsFileTime(int64_t ticks) {
  ULARGE_INTEGER t;
  t.QuadPart = static_cast<ULONGLONG>(ticks);
  return {t.LowPart, t.HighPart};
}

// A file time as the user's clock showed it then: "2026-12-13 09:00:01".
std::string LocalTimeText(int64_t ticks) {
  FILETIME utc = AsFileTime(ticks);
  SYSTEMTIME utcTime, local;
  if (!FileTimeToSystemTime(&utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local))
    return "?";
  return FormatClockTime(
      {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

// The local date and time a picker shows, as a file time.
std::optional<int64_t> TicksOfLocal(const SYSTEMTIME& local) {
  SYSTEMTIME utc;
  FILETIME time;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time))
    return std::nullopt;
  ULARGE_INTEGER t{{time.dwLowDateTime, time.dwHighDateTime}};
  return static_cast<int64_t>(t.QuadPart);
}

std::string Plural(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A restore running as a job on the runner's worker, and what it shares with the window, which may
// close meanwhile: both hold it.
class RestoreJob : public RestoreProgress {
 public:
  // backupFolder and mode: for the restore's record in the history.
  RestoreJob(HWND window, std::string backupFolder, BackupMode mode)
      : window_(window), backupFolder_(std::move(backupFolder)), mode_(mode) {}

  // On the worker: the restore itself, logged; the window is told when it has ended.
  PassReport Run(const std::vector<RestoreStep>& steps, ProgressSink& progress) {
    runner_ = &progress;
    WinFileSystem files;
    RestoreReport report;
    report.started = std::time(nullptr);
    int64_t started = report.started;
    report = RunRestore(files, steps, *this);
    report.started = started;
    report.finished = std::time(nullptr);
    win::AppendLogLines(RestoreLogLines(report, FormatClockTime(LocalClockTime(report.started)),
                                        win::SystemErrorText));
    win::AddToHistory(RestoreHistoryRecord(report, backupFolder_, mode_, win::SystemErrorText));
    // The runner's report: the restore's failures are told by the window and its log lines.
    PassReport pass;
    pass.started = report.started;
    pass.finished = report.finished;
    pass.filesSeen = static_cast<int>(report.planned);
    pass.filesCopied = static_cast<int>(report.restored);
    pass.loggedByJob = true;
    {
      std::lock_guard lock(mutex_);
      report_ = std::move(report);
    }
    Post(kRestoreFinished);
    return pass;
  }

  void Step(size_t done, size_t total, const std::string& path) override {
    {
      std::lock_guard lock(mutex_);
      done_ = done;
      total_ = total;
      path_ = path;
    }
    runner_->SetLabel("Restoring " + path);
    if (throttle_.Due()) Post(kRestoreProgress);
  }
  bool Cancelled() override { return cancel_ || runner_->StopRequested(); }

  void Cancel() { cancel_ = true; }
  bool CancelAsked() const { return cancel_; }
  // The window goes: nothing more is posted to it, and the restore ends after its file.
  void Leave() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
    cancel_ = true;
  }
  // "Restoring 3 of 10: C:\Docs\a.txt", and the counts for the progress bar.
  std::string ProgressText(size_t& done, size_t& total) {
    std::lock_guard lock(mutex_);
    done = done_;
    total = total_;
    return "Restoring " + std::to_string(done_ + 1) + " of " + std::to_string(total_) + ": " +
           path_;
  }
  std::optional<RestoreReport> TakeReport() {
    std::lock_guard lock(mutex_);
    return std::exchange(report_, std::nullopt);
  }

 private:
  void Post(UINT message) {
    std::lock_guard lock(mutex_);
    if (window_) PostMessageW(window_, message, 0, 0);
  }

  std::mutex mutex_;
  HWND window_;
  std::string backupFolder_;
  BackupMode mode_;
  ProgressSink* runner_ = nullptr;
  std::atomic<bool> cancel_ = false;
  size_t done_ = 0, total_ = 0;
  std::string path_;
  std::optional<RestoreReport> report_;
  ProgressThrottle throttle_{std::chrono::milliseconds(100)};
};

}  // namespace

class RestoreFiles : public win::DialogWindow<RestoreFiles> {
 public:
  RestoreFiles(const std::string& title, const SettingsRecord& settings, win::AppWindows& windows,
               BackupRunner& runner, std::string startPath, std::function<void()> onGone)
      : title_(title),
        settings_(settings),
        windows_(windows),
        runner_(runner),
        pendingPath_(std::move(startPath)),
        onGone_(std::move(onGone)) {}

  HWND Window() const { return hwnd_; }

  // Opens the window at path once the backup is read (at once when it is).
  void OpenAt(const std::string& path) {
    if (path.empty()) return;
    pendingPath_ = path;
    if (index_) ShowPending();
  }

 private:
  friend class RestoreWindow;
  friend class win::DialogWindow<RestoreFiles>;

  // One line of the list: a folder or a file of the index.
  struct Item {
    bool isFolder;
    IndexId id;
  };

  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        return Form_Load();
      case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
      case kTasksFinished:
        tasks_->RunFinished();
        return TRUE;
      case kRestoreProgress:
        ShowProgress();
        return TRUE;
      case kRestoreFinished:
        if (job_)
          if (std::optional<RestoreReport> report = job_->TakeReport()) RestoreFinished(*report);
        return TRUE;
      case WM_CLOSE:
        Close();
        return TRUE;
      case WM_NCDESTROY:
        Form_Unload();
        return TRUE;
    }
    return FALSE;
  }

  INT_PTR OnCommand(int id, int code) {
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
        if (job_) job_->Cancel();
        SetStatus("Cancelling after the file being restored...");
        return TRUE;
      case IDC_RESTORE_CLOSE:
        Close();
        return TRUE;
    }
    return FALSE;
  }

  BOOL Form_Load() {
    windows_.Opened();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win::ProgramIcon(true)));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win::ProgramIcon(false)));
    win::SetText(hwnd_, "Restore files - " + title_);
    tasks_ = std::make_unique<win::WindowTasks>(hwnd_, kTasksFinished);
    Layout();
    CenterForm(hwnd_);
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_WHEN, DTM_SETFORMATW, 0,
                        reinterpret_cast<LPARAM>(L"yyyy'-'MM'-'dd  HH':'mm':'ss"));
    ReadBackup();
    return TRUE;
  }

  // The window goes: a restore that runs ends after its file, and nothing it left is run.
  void Form_Unload() {
    if (job_) job_->Leave();
    stop_ = true;
    tasks_.reset();
    onGone_();
    Unbind();
    windows_.Closed();
    delete this;
  }

  void Close() {
    if (restoring_) {
      int answer = win::ShowMessage(
          hwnd_, "A restore is running. Stop it after the file being restored and close?", title_,
          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
      if (answer != IDYES) return;
    }
    DestroyWindow(hwnd_);
  }

  // ---- layout: every control measured in the window's own font, at the screen's scale ----

  void Layout() {
    const int margin = win::TwipsToPixelsX(kMarginTwips), gap = margin / 2 + 1;
    const int buttonHeight = win::TwipsToPixelsY(375);
    const int line = ui::TextHeight(Item_(IDC_RESTORE_STATUS));
    // The right column is as wide as its widest caption needs, and no narrower than planned.
    int column = win::TwipsToPixelsX(1800);
    for (int id :
         {IDC_RESTORE_FINDBUTTON, IDC_RESTORE_UP, IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO,
          IDC_RESTORE_ASOF, IDC_RESTORE_CANCEL, IDC_RESTORE_CLOSE, IDC_RESTORE_ASOFLABEL})
      column = std::max(column, ui::NeededWidth(Item_(id)));
    column = std::max(column, DatePickerWidth());
    const int width = win::TwipsToPixelsX(kWidthTwips), height = win::TwipsToPixelsY(kHeightTwips);
    const int right = width - margin - column, left = margin, leftWidth = right - gap - left;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    int y = margin;
    int findLabel = ui::NeededWidth(Item_(IDC_RESTORE_FINDLABEL));
    Place(IDC_RESTORE_FINDLABEL, left, y + (buttonHeight - line) / 2, findLabel, line);
    Place(IDC_RESTORE_FIND, left + findLabel + gap, y, leftWidth - findLabel - gap, buttonHeight);
    Place(IDC_RESTORE_FINDBUTTON, right, y, column, buttonHeight);
    y += buttonHeight + gap;
    Place(IDC_RESTORE_PLACE, left, y + (buttonHeight - line) / 2, leftWidth, line);
    Place(IDC_RESTORE_UP, right, y, column, buttonHeight);
    y += buttonHeight + gap;

    // Below: the status, its progress bar and Cancel and Close on the last row.
    const int bottom = height - margin;
    const int lastRow = bottom - buttonHeight;
    Place(IDC_RESTORE_CLOSE, right, lastRow, column, buttonHeight);
    Place(IDC_RESTORE_CANCEL, right - gap - column, lastRow, column, buttonHeight);
    const int statusWidth = right - 2 * gap - column - left;
    Place(IDC_RESTORE_STATUS, left, lastRow - 2 * line - gap, statusWidth + column + gap, 2 * line);
    Place(IDC_RESTORE_PROGRESS, left, lastRow + (buttonHeight - line) / 2, statusWidth, line);

    // The lists share what is left: the files two thirds, the versions one third.
    const int listsBottom = lastRow - 2 * line - 2 * gap;
    const int listsHeight = listsBottom - y - line - gap;
    const int itemsHeight = listsHeight * 2 / 3;
    Place(IDC_RESTORE_ITEMS, left, y, leftWidth, itemsHeight);
    int buttonsY = y;
    for (int id : {IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO}) {
      Place(id, right, buttonsY, column, buttonHeight);
      buttonsY += buttonHeight + gap;
    }
    buttonsY += gap;
    Place(IDC_RESTORE_ASOFLABEL, right, buttonsY, column, line);
    buttonsY += line + gap / 2;
    Place(IDC_RESTORE_WHEN, right, buttonsY, column, buttonHeight);
    buttonsY += buttonHeight + gap / 2;
    Place(IDC_RESTORE_ASOF, right, buttonsY, column, buttonHeight);
    y += itemsHeight + gap;
    Place(IDC_RESTORE_VERSIONSLABEL, left, y, ui::NeededWidth(Item_(IDC_RESTORE_VERSIONSLABEL)),
          line);
    y += line + gap / 2;
    Place(IDC_RESTORE_VERSIONS, left, y, leftWidth, listsBottom - y);
    SetColumns(IDC_RESTORE_ITEMS,
               {L"", L"0000-00-00 00:00:00", L"1023 bytes", L"deleted from source"});
    SetColumns(IDC_RESTORE_VERSIONS, {L"0000-00-00 00:00:00", L"1023 bytes"});
  }

  // Room for "2026-12-13  09:00:01" and the picker's drop-down button.
  int DatePickerWidth() {
    win::ControlTextDC dc(Item_(IDC_RESTORE_WHEN));
    return dc.Extent(L"0000-00-00  00:00:00").cx + GetSystemMetrics(SM_CXVSCROLL) +
           win::TwipsToPixelsX(240);
  }

  void Place(int id, int x, int y, int w, int h) { MoveWindow(Item_(id), x, y, w, h, TRUE); }

  // The list's columns, each as wide as its widest text in the list's font; a first column
  // given as "" takes what the others leave. List boxes count tab stops in dialog units.
  void SetColumns(int id, std::initializer_list<const wchar_t*> widest) {
    win::ControlTextDC dc(Item_(id));
    const int gap = dc.Extent(L"MM").cx;
    RECT place = ui::PlaceOf(hwnd_, id);
    std::vector<int> widths;
    int fixed = 0;
    for (const wchar_t* text : widest) {
      // An eighth more than the text: list boxes round the stops to their own average width.
      widths.push_back(*text ? dc.Extent(text).cx * 9 / 8 + gap : 0);
      fixed += widths.back();
    }
    if (widths.front() == 0)
      widths.front() =
          std::max<int>(place.right - place.left - fixed - GetSystemMetrics(SM_CXVSCROLL),
                        (place.right - place.left) / 4);
    // Stops count quarters of the font's average character width. Systems measure that
    // average two ways (the text metrics' own, or the alphabet's); the smaller one can only widen
    // a column, never cut a text short.
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    const int alphabet =
        (dc.Extent(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx / 26 + 1) / 2;
    const int average = std::max<int>(1, std::min<int>(alphabet, metrics.tmAveCharWidth));
    std::vector<INT> stops;
    int x = 0;
    for (size_t i = 0; i + 1 < widths.size(); ++i) {
      x += widths[i];
      stops.push_back(static_cast<INT>((x * 4 + average - 1) / std::max(average, 1)));
    }
    SendDlgItemMessageW(hwnd_, id, LB_SETTABSTOPS, stops.size(),
                        reinterpret_cast<LPARAM>(stops.data()));
  }

  HWND Item_(int id) const { return GetDlgItem(hwnd_, id); }

  // ---- reading the backup ----

  void ReadBackup() {
    const std::string backup = settings_.backUpPath;
    if (!IsFullPath(backup)) {
      SetStatus("No backup folder is chosen yet: choose one in Settings first.");
      EnableActions();
      return;
    }
    reading_ = true;
    EnableActions();
    SetStatus("Reading the backup in " + backup + "...");
    RestoreIndexSource source{backup, ListedServers()};
    tasks_->Run([this, source] {
      WinFileSystem files;
      auto result = std::make_shared<RestoreIndexResult>(
          BuildRestoreIndex(files, source, kListingThreads, &stop_));
      return [this, result] { BackupRead(std::move(*result)); };
    });
  }

  // The servers of the listed network folders: "\\nas\share\x" gives "nas".
  std::vector<std::string> ListedServers() const {
    std::vector<std::string> servers;
    for (const auto& folder : settings_.folderList) {
      std::string path = WithBackslashes(folder);
      if (path.starts_with("\\\\")) servers.push_back(path.substr(2, path.find('\\', 2) - 2));
    }
    return servers;
  }

  void BackupRead(RestoreIndexResult result) {
    reading_ = false;
    ++generation_;
    marked_.clear();
    if (result.error) {
      index_.reset();
      SetStatus("The backup folder " + settings_.backUpPath + " could not be read (error " +
                std::to_string(result.error) + ": " + win::SystemErrorText(result.error) + ").");
      EnableActions();
      return;
    }
    index_ = std::move(result.index);
    std::string status = Plural(index_->FileCount(), "file", "files") + " and " +
                         Plural(index_->KeptVersionCount(), "older version", "older versions") +
                         " in the backup " + settings_.backUpPath + ".";
    if (result.foldersNotListed)
      status += " " + Plural(result.foldersNotListed, "folder", "folders") +
                " could not be read (error " + std::to_string(result.firstFolderError) + ").";
    // After a restore, what it did stays on show.
    SetStatus(lastSummary_.empty() ? status : lastSummary_);
    lastSummary_.clear();
    ShowFolder(RestoreIndex::kRoot);
    ShowPending();
    EnableActions();
  }

  // The place asked for before the backup was read.
  void ShowPending() {
    if (pendingPath_.empty()) return;
    std::optional<RestoreIndex::Place> place = index_->Locate(pendingPath_);
    if (!place) {
      SetStatus(pendingPath_ + " is not in the backup.");
    } else {
      ShowFolder(place->folder);
      if (place->file) SelectItem({false, *place->file});
    }
    pendingPath_.clear();
  }

  // ---- what the lists show ----

  void ShowFolder(IndexId folder) {
    searching_ = false;
    folder_ = folder;
    items_.clear();
    const auto& f = index_->FolderAt(folder);
    for (IndexId id : f.folders) items_.push_back({true, id});
    for (IndexId id : f.files) items_.push_back({false, id});
    std::string place = folder == RestoreIndex::kRoot ? "Backed up drives and network folders"
                                                      : index_->OriginalPath(folder);
    win::SetText(Item_(IDC_RESTORE_PLACE), place);
    FillItems();
    if (!items_.empty()) SelectItem(items_.front());
    MarkSources({folder});
  }

  void FillItems() {
    HWND list = Item_(IDC_RESTORE_ITEMS);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    int widest = 0;
    win::ControlTextDC dc(list);
    for (const Item& item : items_) {
      std::wstring text = win::Widen(ItemText(item));
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (searching_) widest = std::max<int>(widest, dc.Extent(text).cx);
    }
    SendMessageW(list, LB_SETHORIZONTALEXTENT, widest, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    ShowVersions();
  }

  // "report.docx <tab> 2026-12-13 09:00:01 <tab> 12 KB <tab> deleted from source, 3 older
  // versions"; a folder ends in "\"; a search result names its folder last.
  std::string ItemText(const Item& item) const {
    if (item.isFolder) {
      const auto& f = index_->FolderAt(item.id);
      return f.name + (f.name.ends_with('\\') ? "" : "\\");
    }
    const auto& file = index_->FileAt(item.id);
    std::string text = file.name + "\t";
    if (!file.versions.empty()) {
      const StoredVersion& newest = file.versions.front();
      text += LocalTimeText(newest.stamp.modified) + " \t" + SizeText(newest.stamp.size);
    }
    text += "\t";
    std::vector<std::string> notes;
    if (file.source == SourceState::Deleted) notes.push_back("deleted from source");
    size_t kept = std::count_if(file.versions.begin(), file.versions.end(),
                                [](const StoredVersion& v) { return !v.IsCurrent(); });
    if (kept) notes.push_back(Plural(kept, "older version", "older versions"));
    if (!file.versions.empty() && !file.versions.front().IsCurrent())
      notes.push_back("no current copy");
    for (size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
    if (searching_) text += "  in " + index_->OriginalPath(file.folder);
    return text;
  }

  std::optional<Item> SelectedItem() const {
    LRESULT i = SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_GETCURSEL, 0, 0);
    if (i < 0 || static_cast<size_t>(i) >= items_.size()) return std::nullopt;
    return items_[static_cast<size_t>(i)];
  }

  void SelectItem(const Item& wanted) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) {
      return i.isFolder == wanted.isFolder && i.id == wanted.id;
    });
    if (it == items_.end()) return;
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_SETCURSEL, it - items_.begin(), 0);
    ShowVersions();
  }

  // The chosen file's versions: the current backup copy first, then the kept ones, newest first.
  void ShowVersions() {
    HWND list = Item_(IDC_RESTORE_VERSIONS);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::optional<Item> item = SelectedItem();
    if (item && !item->isFolder) {
      for (const auto& v : index_->FileAt(item->id).versions) {
        std::string text = LocalTimeText(v.stamp.modified) + " \t" + SizeText(v.stamp.size) + "\t" +
                           (v.IsCurrent() ? "current backup copy" : "older version");
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::Widen(text).c_str()));
      }
      SendMessageW(list, LB_SETCURSEL, 0, 0);
    }
    EnableActions();
  }

  void OpenSelected() {
    std::optional<Item> item = SelectedItem();
    if (item && item->isFolder) ShowFolder(item->id);
  }

  void Up() {
    if (!index_) return;
    if (searching_) return ShowFolder(folder_);
    if (folder_ == RestoreIndex::kRoot) return;
    IndexId from = folder_;
    ShowFolder(index_->FolderAt(folder_).parent);
    SelectItem({true, from});
  }

  void Search() {
    if (!index_) return;
    std::string query = win::GetText(Item_(IDC_RESTORE_FIND));
    if (TrimBlanks(query).empty()) return ShowFolder(folder_);
    std::vector<IndexId> found = index_->Find(query, kMostResults + 1);
    bool more = found.size() > kMostResults;
    if (more) found.pop_back();
    searching_ = true;
    items_.clear();
    for (IndexId id : found) items_.push_back({false, id});
    std::string place = "Files named like \"" + std::string(TrimBlanks(query)) +
                        "\": " + Plural(found.size(), "file", "files") +
                        (more ? " (the first ones)" : "");
    win::SetText(Item_(IDC_RESTORE_PLACE), place);
    FillItems();
    if (!items_.empty()) SelectItem(items_.front());
    std::vector<IndexId> folders;
    for (size_t i = 0; i < std::min(found.size(), kMarkedResults); ++i)
      folders.push_back(index_->FileAt(found[i]).folder);
    MarkSources(folders);
  }

  // Looks at the source folders on the window's thread of work, and marks files deleted there.
  void MarkSources(std::vector<IndexId> folders) {
    std::vector<std::pair<IndexId, std::string>> todo;
    for (IndexId folder : folders)
      if (folder != RestoreIndex::kRoot && marked_.insert(folder).second)
        todo.push_back({folder, index_->OriginalPath(folder)});
    if (todo.empty()) return;
    tasks_->Run([this, todo, generation = generation_] {
      WinFileSystem files;
      auto listings =
          std::make_shared<std::vector<std::pair<uint32_t, std::vector<FolderEntry>>>>();
      for (const auto& [folder, path] : todo) {
        if (stop_) break;
        std::vector<FolderEntry> entries;
        uint32_t error = files.List(path, entries);
        listings->push_back({error, std::move(entries)});
      }
      return [this, todo, listings, generation] {
        if (generation != generation_ || !index_) return;  // the backup was read again since
        for (size_t i = 0; i < listings->size(); ++i)
          index_->MarkSources(todo[i].first, (*listings)[i].first, (*listings)[i].second);
        RefreshItems();
      };
    });
  }

  // The same lines again, with what is now known; the selection stays.
  void RefreshItems() {
    LRESULT selected = SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_GETCURSEL, 0, 0);
    LRESULT top = SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_GETTOPINDEX, 0, 0);
    FillItems();
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_SETTOPINDEX, top, 0);
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_SETCURSEL, selected, 0);
    ShowVersions();
  }

  // ---- restoring ----

  // The chosen version of the chosen file; the chosen folder, or the one shown, otherwise.
  std::optional<RestoreStep> ChosenFileStep(const std::string* elsewhere) const {
    std::optional<Item> item = SelectedItem();
    if (!item || item->isFolder) return std::nullopt;
    LRESULT v = SendDlgItemMessageW(hwnd_, IDC_RESTORE_VERSIONS, LB_GETCURSEL, 0, 0);
    const auto& versions = index_->FileAt(item->id).versions;
    if (v < 0 || static_cast<size_t>(v) >= versions.size()) return std::nullopt;
    return PlanFileRestore(*index_, item->id, versions[static_cast<size_t>(v)], elsewhere);
  }

  std::optional<IndexId> ChosenFolder() const {
    std::optional<Item> item = SelectedItem();
    if (item && item->isFolder) return item->id;
    if (!searching_ && folder_ != RestoreIndex::kRoot) return folder_;
    return std::nullopt;
  }

  void RestoreHere() {
    if (std::optional<RestoreStep> step = ChosenFileStep(nullptr))
      return StartRestore({*step}, step->to);
    if (std::optional<IndexId> folder = ChosenFolder()) AskAndRestoreFolder(*folder, std::nullopt);
  }

  void RestoreElsewhere() {
    if (!SelectedItem() && !ChosenFolder()) return;
    std::string into = BrowseForFolder(hwnd_, "");
    if (into.empty()) return;
    if (std::optional<RestoreStep> step = ChosenFileStep(&into))
      return StartRestore({*step}, step->to);
    if (std::optional<IndexId> folder = ChosenFolder())
      StartRestore(PlanFolderRestore(*index_, *folder, std::nullopt, &into), into);
  }

  void RestoreFolderAsOf() {
    std::optional<IndexId> folder = ChosenFolder();
    if (!folder) {
      win::ShowMessage(hwnd_, "Choose a folder first: open it, or select it in the list.", title_,
                       MB_OK | MB_ICONINFORMATION);
      return;
    }
    SYSTEMTIME local{};
    if (SendDlgItemMessageW(hwnd_, IDC_RESTORE_WHEN, DTM_GETSYSTEMTIME, 0,
                            reinterpret_cast<LPARAM>(&local)) != GDT_VALID)
      return;
    std::optional<int64_t> when = TicksOfLocal(local);
    if (when)
      AskAndRestoreFolder(*folder, *when + kTicksPerSecond - 1);  // to the end of that second
  }

  void AskAndRestoreFolder(IndexId folder, std::optional<int64_t> when) {
    std::vector<RestoreStep> steps = PlanFolderRestore(*index_, folder, when);
    std::string path = index_->OriginalPath(folder);
    std::string moment = when ? "as it was at " + LocalTimeText(*when) : "as last backed up";
    if (steps.empty()) {
      win::ShowMessage(hwnd_, "The backup holds no file of " + path + " " + moment + ".", title_,
                       MB_OK | MB_ICONINFORMATION);
      return;
    }
    std::string question = "Restore " + path + " " + moment + "? " +
                           Plural(steps.size(), "file", "files") +
                           " go back to their places. A different file found there is first kept "
                           "as an older version in the backup; files the backup does not hold "
                           "stay as they are.";
    if (win::ShowMessage(hwnd_, question, title_, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    StartRestore(std::move(steps), path);
  }

  // The restore runs on the runner, one at a time with the backup passes, behind its progress
  // window; this window shows its progress too, and its outcome.
  void StartRestore(std::vector<RestoreStep> steps, const std::string& what) {
    restoring_ = true;
    EnableActions();
    SetStatus(runner_.Busy() ? "Waiting for the backup that runs, then restoring " + what + "..."
                             : "Restoring " + what + "...");
    job_ = std::make_shared<RestoreJob>(hwnd_, settings_.backUpPath, settings_.backUpType);
    runner_.RunJob([job = job_, steps = std::move(steps)](ProgressSink& progress) {
      return job->Run(steps, progress);
    });
  }

  void ShowProgress() {
    if (!restoring_ || !job_) return;
    size_t done = 0, total = 0;
    std::string text = job_->ProgressText(done, total);
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_PROGRESS, PBM_SETRANGE32, 0, static_cast<LPARAM>(total));
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_PROGRESS, PBM_SETPOS, done, 0);
    if (!job_->CancelAsked()) SetStatus(text);
  }

  void RestoreFinished(const RestoreReport& report) {
    restoring_ = false;
    job_.reset();
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_PROGRESS, PBM_SETPOS, 0, 0);
    std::string summary = RestoreSummary(report);
    SetStatus(summary);
    if (!report.failures.empty()) win::ShowMessage(hwnd_, summary, title_, MB_OK | MB_ICONWARNING);
    // The backup gained the files kept on the way: read it again, and come back here.
    pendingPath_ = searching_ ? "" : index_->OriginalPath(folder_);
    lastSummary_ = summary;
    ReadBackup();
  }

  // ---- state shown ----

  void SetStatus(const std::string& text) { win::SetText(Item_(IDC_RESTORE_STATUS), text); }

  void EnableActions() {
    bool ready = index_ && !reading_ && !restoring_;
    std::optional<Item> item = ready ? SelectedItem() : std::nullopt;
    bool folder = ready && ChosenFolder().has_value();
    for (int id : {IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO})
      EnableWindow(Item_(id), ready && (item.has_value() || folder));
    EnableWindow(Item_(IDC_RESTORE_ASOF), folder);
    EnableWindow(Item_(IDC_RESTORE_CANCEL), restoring_);
  }

  const std::string& title_;
  const SettingsRecord& settings_;
  win::AppWindows& windows_;
  std::string pendingPath_;  // where to open once the backup is read
  std::function<void()> onGone_;
  std::unique_ptr<win::WindowTasks> tasks_;
  std::atomic<bool> stop_ = false;  // the window goes: reading ends early
  std::optional<RestoreIndex> index_;
  unsigned generation_ = 0;   // counts the readings of the backup
  std::set<IndexId> marked_;  // folders whose sources were looked at
  IndexId folder_ = RestoreIndex::kRoot;
  bool searching_ = false;
  std::vector<Item> items_;
  bool reading_ = false, restoring_ = false;
  std::string lastSummary_;
  BackupRunner& runner_;
  std::shared_ptr<RestoreJob> job_;  // the restore asked for, until it has ended
};

void RestoreWindow::Show(const std::string& path) {
  if (open_) {
    ui::BringToFront(open_->Window());
    open_->OpenAt(path);
    return;
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_DATE_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  auto window = std::make_unique<RestoreFiles>(title_, settings_, windows_, runner_, path,
                                               [this] { open_ = nullptr; });
  if (ui::OpenModeless(IDD_RESTORE, RestoreFiles::DialogProc, window.get()))
    open_ = window.release();
}

}  // namespace tv
