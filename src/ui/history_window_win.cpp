// BackupHistory, the Backup history window: a modeless dialog from the resources. The history file
// is read on a thread of its own, which hands the records back through the window's UiTasks.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backup/pass/pass_log_win.h"
#include "history/history.h"
#include "history/history_file_win.h"
#include "platform/win/center_form_win.h"
#include "platform/win/device_context_win.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/ui_task_win.h"
#include "platform/win/window_win.h"
#include "ui/dialog_win.h"
#include "ui/history_rows.h"
#include "ui/history_window.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

// How often the window looks whether the history file changed, and the "3 hours ago" moved on.
constexpr UINT kLookAgainMs = 2000;
constexpr UINT_PTR kLookAgainTimer = 1;

// The client area planned at 96 pixels per inch, in twips, and the margin.
constexpr int kWidthTwips = 8400, kMarginTwips = 120;
constexpr int kListRows = 10, kDetailLines = 9;

// What tells one state of the history file from another without reading it.
struct FileStamp {
  bool exists = false;
  ULONGLONG size = 0;
  FILETIME written{};

  bool operator==(const FileStamp& o) const {
    return exists == o.exists && size == o.size && CompareFileTime(&written, &o.written) == 0;
  }
};

FileStamp StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
  return {true, (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
          data.ftLastWriteTime};
}

// The records, or nothing when the file exists but could not be read.
std::optional<std::vector<HistoryRecord>> ReadRecords(const std::wstring& path) {
  win::HistoryFileWin file(path);
  std::optional<std::string> text = file.ReadAll();
  if (!text) return std::nullopt;
  return DecodeHistory(*text);
}

}  // namespace

class BackupHistory : public win::DialogWindow<BackupHistory> {
 public:
  BackupHistory(const std::string& title, win::AppWindows& windows, std::function<void()> onGone)
      : title_(title), windows_(windows), onGone_(std::move(onGone)) {}

  HWND Window() const { return hwnd_; }

 private:
  friend class HistoryWindow;
  friend class win::DialogWindow<BackupHistory>;

  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_INITDIALOG:
        return Form_Load();
      case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
      case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
      case WM_TIMER:
        if (wParam == kLookAgainTimer) LookAgain();
        return TRUE;
      case WM_CLOSE:
        DestroyWindow(hwnd_);
        return TRUE;
      case WM_NCDESTROY:
        Form_Unload();
        return TRUE;
    }
    return FALSE;
  }

  INT_PTR OnCommand(int id) {
    switch (id) {
      case IDC_HISTORY_OPENLOG:
        OpenLogClick();
        return TRUE;
      case IDC_HISTORY_CLOSE:
        DestroyWindow(hwnd_);
        return TRUE;
    }
    return FALSE;
  }

  INT_PTR OnNotify(const NMHDR& header) {
    if (header.idFrom != IDC_HISTORY_LIST || header.code != LVN_ITEMCHANGED) return FALSE;
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED)) ShowDetails();
    return TRUE;
  }

  BOOL Form_Load() {
    windows_.Opened();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win::ProgramIcon(true)));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win::ProgramIcon(false)));
    win::SetText(hwnd_, "Backup history - " + title_);
    tasks_ = std::make_unique<win::UiTasks>();
    path_ = win::HistoryFileWin::DefaultPath();
    HWND list = Item_(IDC_HISTORY_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    AddColumns();
    Layout();
    CenterForm(hwnd_);
    SetState("Reading the history...");
    LookAgain();
    SetTimer(hwnd_, kLookAgainTimer, kLookAgainMs, nullptr);
    return TRUE;  // the focus goes to the first tab stop, the list
  }

  void Form_Unload() {
    KillTimer(hwnd_, kLookAgainTimer);
    tasks_.reset();  // a reading that ends later has nothing left to hand its records to
    onGone_();
    Unbind();
    windows_.Closed();
    delete this;
  }

  void OpenLogClick() {
    if (!win::OpenLog())
      win::ShowMessage(hwnd_, "The log could not be opened.", title_, MB_OK | MB_ICONWARNING);
  }

  // ---- layout: every control measured in the window's own font, at the screen's scale ----

  void AddColumns() {
    HWND list = Item_(IDC_HISTORY_LIST);
    for (size_t i = 0; i < kHistoryColumns; ++i) {
      std::wstring heading = win::Widen(kHistoryHeadings[i]);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
      // Counts and durations line up on the right.
      column.fmt =
          i >= static_cast<size_t>(HistoryColumn::FilesCopied) ? LVCFMT_RIGHT : LVCFMT_LEFT;
      column.pszText = heading.data();
      column.iSubItem = static_cast<int>(i);
      ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
  }

  // Each column as wide as its heading or its widest likely text, with the list's cell margins.
  std::vector<int> ColumnWidths() {
    HWND list = Item_(IDC_HISTORY_LIST);
    const std::vector<std::vector<const wchar_t*>> widest = {
        {L"0000-00-00 00:00"},
        {L"Restore: not all restored", L"Backup folder missing", L"Not all backed up"},
        {L"000000"},
        {L"000000"},
        {L"59 min 59 s", L"00 h 59 min"}};
    std::vector<int> widths;
    for (size_t i = 0; i < kHistoryColumns; ++i) {
      std::wstring heading = win::Widen(kHistoryHeadings[i]);
      int width = ListView_GetStringWidth(list, heading.c_str());
      for (const wchar_t* text : widest[i])
        width = std::max(width, ListView_GetStringWidth(list, text));
      widths.push_back(width + win::TwipsToPixelsX(360));
    }
    return widths;
  }

  void Layout() {
    const int margin = win::TwipsToPixelsX(kMarginTwips), gap = margin / 2 + 1;
    const int line = ui::TextHeight(Item_(IDC_HISTORY_STATE));
    const int buttonHeight = std::max(win::TwipsToPixelsY(375), line + win::TwipsToPixelsY(120));
    int button = win::TwipsToPixelsX(1200);
    for (int id : {IDC_HISTORY_OPENLOG, IDC_HISTORY_CLOSE})
      button = std::max(button, ui::NeededWidth(Item_(id)));

    std::vector<int> columns = ColumnWidths();
    int columnsWidth = 0;
    for (int w : columns) columnsWidth += w;
    const int listFrame = GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE);
    const int width =
        std::max({win::TwipsToPixelsX(kWidthTwips), columnsWidth + listFrame + 2 * margin,
                  2 * button + gap + 2 * margin});
    const int inner = width - 2 * margin;
    // The outcome takes what the others leave.
    columns[static_cast<size_t>(HistoryColumn::Outcome)] += inner - listFrame - columnsWidth;
    for (size_t i = 0; i < columns.size(); ++i)
      ListView_SetColumnWidth(Item_(IDC_HISTORY_LIST), static_cast<int>(i), columns[i]);

    int y = margin;
    Place(IDC_HISTORY_STATE, margin, y, inner, 2 * line);
    y += 2 * line + gap;
    Place(IDC_HISTORY_LISTLABEL, margin, y, ui::NeededWidth(Item_(IDC_HISTORY_LISTLABEL)), line);
    y += line + gap / 2;
    const int rowHeight = line + win::TwipsToPixelsY(90);
    const int listHeight = (kListRows + 1) * rowHeight + 2 * GetSystemMetrics(SM_CYEDGE) +
                           GetSystemMetrics(SM_CYHSCROLL);
    Place(IDC_HISTORY_LIST, margin, y, inner, listHeight);
    y += listHeight + gap;
    Place(IDC_HISTORY_DETAILSLABEL, margin, y, ui::NeededWidth(Item_(IDC_HISTORY_DETAILSLABEL)),
          line);
    y += line + gap / 2;
    const int detailsHeight = kDetailLines * line + 2 * GetSystemMetrics(SM_CYEDGE) + 4;
    Place(IDC_HISTORY_DETAILS, margin, y, inner, detailsHeight);
    y += detailsHeight + margin;
    Place(IDC_HISTORY_OPENLOG, margin, y, button, buttonHeight);
    Place(IDC_HISTORY_CLOSE, width - margin - button, y, button, buttonHeight);
    const int height = y + buttonHeight + margin;

    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void Place(int id, int x, int y, int w, int h) { MoveWindow(Item_(id), x, y, w, h, TRUE); }
  HWND Item_(int id) const { return GetDlgItem(hwnd_, id); }

  // ---- reading ----

  // Reads the file again when it changed since it was last read, and brings the state line up
  // to the minute either way.
  void LookAgain() {
    FileStamp stamp = StampOf(path_);
    if (read_ && stamp == readStamp_) {
      ShowState();
      return;
    }
    if (reading_) return;  // looked at again when that reading is done
    reading_ = true;
    readStamp_ = stamp;
    win::UiTasks::Poster poster = tasks_->poster();
    std::thread([this, poster, path = path_] {
      auto records = std::make_shared<std::optional<std::vector<HistoryRecord>>>(ReadRecords(path));
      // Runs only while the window is there: its tasks go with it.
      poster.Post([this, records] { RecordsRead(std::move(*records)); });
    }).detach();
  }

  void RecordsRead(std::optional<std::vector<HistoryRecord>> records) {
    reading_ = false;
    read_ = true;
    if (!records) {
      SetState("The history could not be read from " + win::Narrow(path_) + ".");
      return;
    }
    std::optional<HistoryRecord> chosen = ChosenRecord();
    records_ = std::move(*records);
    rows_ = HistoryRows(records_, LocalClockTime);
    FillList(chosen);
    ShowState();
    // The file changed again while it was read.
    if (!(StampOf(path_) == readStamp_)) LookAgain();
  }

  // ---- what the window shows ----

  void ShowState() {
    if (!read_) return;
    SetState(HistoryStateText(records_, win::UnixNow(), LocalClockTime));
  }

  void SetState(const std::string& text) {
    std::string shown;
    for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    if (shown != stateShown_) win::SetText(Item_(IDC_HISTORY_STATE), shown);
    stateShown_ = shown;
  }

  // The chosen record itself, so that it stays chosen when the file is read again with more
  // records (two quick passes can start and end within the same second).
  std::optional<HistoryRecord> ChosenRecord() const {
    std::optional<size_t> row = ChosenRow();
    if (!row) return std::nullopt;
    return records_[rows_[*row].record];
  }

  std::optional<size_t> ChosenRow() const {
    int i = ListView_GetNextItem(Item_(IDC_HISTORY_LIST), -1, LVNI_SELECTED);
    if (i < 0 || static_cast<size_t>(i) >= rows_.size()) return std::nullopt;
    return static_cast<size_t>(i);
  }

  void FillList(const std::optional<HistoryRecord>& chosen) {
    HWND list = Item_(IDC_HISTORY_LIST);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    filling_ = true;
    ListView_DeleteAllItems(list);
    std::optional<size_t> select;
    for (size_t i = 0; i < rows_.size(); ++i) {
      std::wstring first = win::Widen(rows_[i].cells[0]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(i);
      item.pszText = first.data();
      int at = ListView_InsertItem(list, &item);
      for (size_t c = 1; c < kHistoryColumns; ++c) {
        std::wstring cell = win::Widen(rows_[i].cells[c]);
        ListView_SetItemText(list, at, static_cast<int>(c), cell.data());
      }
      if (!select && chosen && records_[rows_[i].record] == *chosen) select = i;
    }
    filling_ = false;
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    if (rows_.empty()) {
      win::SetText(Item_(IDC_HISTORY_DETAILS), "No backup has been recorded yet.");
      return;
    }
    int row = static_cast<int>(select.value_or(0));
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, row, FALSE);
    ShowDetails();
  }

  void ShowDetails() {
    if (filling_) return;
    std::optional<size_t> row = ChosenRow();
    if (!row) return;
    std::string text;
    for (const std::string& line : HistoryDetails(records_[rows_[*row].record], LocalClockTime))
      text += (text.empty() ? "" : "\r\n") + line;
    win::SetText(Item_(IDC_HISTORY_DETAILS), text);
  }

  const std::string& title_;
  win::AppWindows& windows_;
  std::function<void()> onGone_;
  std::unique_ptr<win::UiTasks> tasks_;
  std::wstring path_;
  FileStamp readStamp_;
  bool reading_ = false, read_ = false, filling_ = false;
  std::vector<HistoryRecord> records_;
  std::vector<HistoryRow> rows_;
  std::string stateShown_;
};

void HistoryWindow::Show() {
  if (open_) {
    ui::BringToFront(open_->Window());
    return;
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  auto window = std::make_unique<BackupHistory>(title_, windows_, [this] { open_ = nullptr; });
  if (ui::OpenModeless(IDD_HISTORY, BackupHistory::DialogProc, window.get()))
    open_ = window.release();
}

}  // namespace tv
