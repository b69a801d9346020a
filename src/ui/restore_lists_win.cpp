// The Restore window's two lists, report views: the files and folders shown (a folder, or what a
// search found, with the full location) with the shell's icons, sorted by the column clicked; and
// the chosen file's versions, with when each was modified and when a pass kept it.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "backup/restore/restore_run.h"
#include "backup/versions/version_upkeep.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/device_context_win.h"
#include "platform/win/text_win.h"
#include "ui/dialog_win.h"
#include "ui/restore_files_win.h"
#include "ui/time_text_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

struct Column {
  RestoreColumn id;
  const char* title;
  const wchar_t* widest;  // the widest text it shows; none: it takes what the others leave
  int format;
};

constexpr Column kName{RestoreColumn::Name, "Name", nullptr, LVCFMT_LEFT};
constexpr Column kModified{RestoreColumn::Modified, "Date modified", L"0000-00-00 00:00:00",
                           LVCFMT_LEFT};
constexpr Column kSize{RestoreColumn::Size, "Size", L"1023 bytes", LVCFMT_RIGHT};
constexpr Column kBackedUp{RestoreColumn::BackedUp, "Backed up", L"0000-00-00 00:00:00",
                           LVCFMT_LEFT};
constexpr Column kLocation{RestoreColumn::Location, "Location", nullptr, LVCFMT_LEFT};
constexpr Column kNotes{RestoreColumn::Notes, "Notes", L"2 older versions", LVCFMT_LEFT};

// A search adds Location as the second column, so every column after Name moves one place: index 2
// is Modified when searching and Size otherwise. SortBy and the width bookkeeping must use the
// layout that is shown (columnsForSearch_), not the one wanted next.
std::vector<Column> ItemColumns(bool searching) {
  if (searching) return {kName, kLocation, kModified, kSize, kBackedUp, kNotes};
  return {kName, kModified, kSize, kBackedUp, kNotes};
}

// The versions list has no name column. Its last column keeps Notes as its id but is titled Kind,
// which gives it the width key "Versions.Kind".
const std::vector<Column> kVersionColumns{
    kModified,
    kSize,
    kBackedUp,
    {RestoreColumn::Notes, "Kind", L"current backup copy", LVCFMT_LEFT}};

int RowCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// Searching from item -1 finds the first selected row; the result is -1 when no row is selected.
int SelectedRow(HWND list) {
  return static_cast<int>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Selection and focus are first cleared from every row (item -1 means all), so at most one row
// ends selected. A row out of range, such as -1, leaves nothing selected.
void SelectRow(HWND list, int row) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  if (row < 0 || row >= RowCount(list)) return;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

// Scrolls so that row is the first one shown (as far as the list goes).
void ScrollTo(HWND list, int row) {
  // For 0 or below, or a row past the end, nothing moves. Otherwise the list first scrolls to the
  // bottom; asking for row then scrolls back up only far enough to show it, which leaves it at the
  // top.
  if (row <= 0 || row >= RowCount(list)) return;
  SendMessageW(list, LVM_ENSUREVISIBLE, RowCount(list) - 1, FALSE);
  SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

void SetColumns(HWND list, const std::vector<Column>& columns) {
  // Column 0 is deleted until the call fails, which removes however many columns there were before
  // the new set goes in.
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    std::wstring title = win::Widen(columns[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.fmt = i == 0 ? LVCFMT_LEFT : columns[i].format;  // the first column is always left
    // This width does not last: FillItems calls SizeColumns right after SetColumns.
    column.cx = 50;
    column.pszText = title.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

// A column's name where its width is remembered: "Items.Name", "Versions.Kind".
std::string ColumnKey(std::string_view list, const Column& column) {
  return std::string(list) + "." + column.title;
}

constexpr std::string_view kItemsList = "Items", kVersionsList = "Versions";

// Each column as the user dragged it, else as wide as its widest text in the list's font (and its
// title); the ones without share what is left.
void SizeColumns(HWND list, const std::vector<Column>& columns,
                 const std::map<std::string, int>& dragged, std::string_view listName) {
  win::ControlTextDC dc(list);
  // pad is the width of "MM" in the list's font. Half of it is the margin added to each fitted
  // column, and six times it is the least a flexible column gets.
  const int pad = dc.Extent(L"MM").cx;
  RECT client;
  GetClientRect(list, &client);
  // The room for the columns is the client width less a vertical scroll bar and two edges. It is
  // kept back whether or not a scroll bar shows.
  int left = client.right - GetSystemMetrics(SM_CXVSCROLL) - 2 * GetSystemMetrics(SM_CXEDGE);
  int flexible = 0;
  std::vector<int> widths;
  for (const Column& column : columns) {
    int width = 0;
    // A width the user dragged wins over a fitted one, and like a fitted one it is taken out of
    // what the flexible columns share.
    if (auto it = dragged.find(ColumnKey(listName, column)); it != dragged.end())
      width = it->second;
    else if (column.widest)
      width =
          std::max(dc.Extent(column.widest).cx, dc.Extent(win::Widen(column.title)).cx) + pad / 2;
    else
      ++flexible;
    widths.push_back(width);
    left -= width;
  }
  // For example, 600 pixels left over, with Name and Location both flexible, gives each 300 unless
  // 6 * pad is larger. When left is negative the minimum applies. max(flexible, 1) keeps the
  // division from being by zero.
  for (int& width : widths)
    if (width == 0) width = std::max(left / std::max(flexible, 1), 6 * pad);
  for (size_t i = 0; i < widths.size(); ++i) SendMessageW(list, LVM_SETCOLUMNWIDTH, i, widths[i]);
}

// Cell 0 inserts the row at index row, with an icon when image >= 0. Each later cell sets subitem
// text on that same index, so rows must be added in order, 0, 1, 2 and so on.
void AddRow(HWND list, int row, const std::vector<std::string>& cells, int image) {
  for (size_t column = 0; column < cells.size(); ++column) {
    std::wstring text = win::Widen(cells[column]);
    LVITEMW item{};
    item.iItem = row;
    item.iSubItem = static_cast<int>(column);
    item.pszText = text.data();
    if (column == 0) {
      item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
      item.iImage = image;
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    } else {
      item.mask = LVIF_TEXT;
      SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
  }
}

// The names, and a search's locations, shown whole: those columns grow to their longest text
// (the list scrolls sideways), never below their share; a width the user dragged stays.
void FitContent(HWND list, bool searching, const std::map<std::string, int>& dragged) {
  const std::vector<Column> columns = ItemColumns(searching);
  // Column 0 is Name. When searching, column 1 is Location, in the order ItemColumns gives.
  for (int column : searching ? std::vector<int>{0, 1} : std::vector<int>{0}) {
    if (dragged.contains(ColumnKey(kItemsList, columns[static_cast<size_t>(column)]))) continue;
    // share is the width SizeColumns just gave. Autosize can shrink a column below it, so the
    // share is put back in that case.
    int share = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    SendMessageW(list, LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE);
    if (SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0) < share)
      SendMessageW(list, LVM_SETCOLUMNWIDTH, column, share);
  }
}

std::string TimeCell(std::optional<int64_t> ticks) { return ticks ? LocalTimeText(*ticks) : ""; }

// A version known from its record alone has no size until the listing is in.
std::string SizeCell(const StoredVersion& version) {
  return version.sizeKnown ? SizeText(version.stamp.size) : "";
}

}  // namespace

// The lists as report views, with the shell's small icons (its image list, shared, never freed).
void RestoreFiles::SetUpLists() {
  // Both lists get full-row selection and double buffering. Only the items list gets the icon
  // list; version rows pass -1 and show none.
  for (int id : {IDC_RESTORE_ITEMS, IDC_RESTORE_VERSIONS})
    SendDlgItemMessageW(hwnd_, id, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                        LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  SHFILEINFOW info{};
  // With SHGFI_USEFILEATTRIBUTES the shell answers for the name "file" without looking on disk.
  // With SHGFI_SYSICONINDEX the return value is the system image list's handle.
  auto images = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"file", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                     SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (images)
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LVM_SETIMAGELIST, LVSIL_SMALL,
                        reinterpret_cast<LPARAM>(images));
  SetColumns(Item_(IDC_RESTORE_ITEMS), ItemColumns(false));
  SetColumns(Item_(IDC_RESTORE_VERSIONS), kVersionColumns);
}

void RestoreFiles::SizeListColumns() {
  // Order matters here. Drags are noted against the last fitted widths before sizing overwrites
  // them, and the new widths are recorded afterward, so the next call can tell the user's drag
  // from its own sizing.
  NoteDraggedWidths();
  SizeColumns(Item_(IDC_RESTORE_ITEMS), ItemColumns(columnsForSearch_), draggedWidths_, kItemsList);
  FitContent(Item_(IDC_RESTORE_ITEMS), columnsForSearch_, draggedWidths_);
  SizeColumns(Item_(IDC_RESTORE_VERSIONS), kVersionColumns, draggedWidths_, kVersionsList);
  NoteFittedWidths();
}

// A column whose width is no longer the one the window gave it was dragged by the user: that
// width is kept (and remembered when the window closes).
void RestoreFiles::NoteDraggedWidths() {
  auto note = [this](HWND list, const std::vector<Column>& columns, std::string_view name) {
    for (size_t i = 0; i < columns.size(); ++i) {
      std::string key = ColumnKey(name, columns[i]);
      int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
      auto fitted = fittedWidths_.find(key);
      // A column counts as dragged only once a fitted width was recorded under its key and the
      // width now differs and is above zero. Keys come from titles, so a drag on Size in one
      // layout also holds in the other.
      if (fitted != fittedWidths_.end() && fitted->second != width && width > 0)
        draggedWidths_[key] = width;
    }
  };
  note(Item_(IDC_RESTORE_ITEMS), ItemColumns(columnsForSearch_), kItemsList);
  note(Item_(IDC_RESTORE_VERSIONS), kVersionColumns, kVersionsList);
}

void RestoreFiles::NoteFittedWidths() {
  // These recorded widths are what NoteDraggedWidths compares against to spot a drag.
  auto note = [this](HWND list, const std::vector<Column>& columns, std::string_view name) {
    for (size_t i = 0; i < columns.size(); ++i)
      fittedWidths_[ColumnKey(name, columns[i])] =
          static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
  };
  note(Item_(IDC_RESTORE_ITEMS), ItemColumns(columnsForSearch_), kItemsList);
  note(Item_(IDC_RESTORE_VERSIONS), kVersionColumns, kVersionsList);
}

// The shell's icon for a name, by its extension, asked once per extension; no file is touched.
int RestoreFiles::IconOf(const Item& item) {
  // Folders share the key "\\", which no extension has. A file without a dot shares "", and other
  // files are keyed by their case-folded last extension, e.g. ".gz" for "a.tar.gz". A failed
  // lookup caches -1, which AddRow treats as no icon.
  std::string name = item.isFolder ? "" : index_->FileAt(item.id).name;
  size_t dot = name.rfind('.');
  std::string key = item.isFolder              ? "\\"
                    : dot == std::string::npos ? ""
                                               : FoldCase(name.substr(dot));
  if (auto it = icons_.find(key); it != icons_.end()) return it->second;
  SHFILEINFOW info{};
  std::wstring sample = win::Widen(item.isFolder ? "folder" : "file" + key);
  DWORD attributes = item.isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  int icon = SHGetFileInfoW(sample.c_str(), attributes, &info, sizeof(info),
                            SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)
                 ? info.iIcon
                 : -1;
  icons_[key] = icon;
  return icon;
}

// ---- the files and folders ----

void RestoreFiles::ShowFolder(IndexId folder) {
  // Subfolders are gathered first, then only those files for which ShownVersion finds a version.
  // SortItems then sets the final order.
  searching_ = false;
  folder_ = folder;
  items_.clear();
  const auto& f = index_->FolderAt(folder);
  for (IndexId id : f.folders) items_.push_back({true, id});
  // As of a time: the files that existed then.
  for (IndexId id : f.files)
    if (ShownVersion(id)) items_.push_back({false, id});
  // The root gets a fixed title, and the viewing time is added only below the root.
  std::string place = folder == RestoreIndex::kRoot ? "Backed up drives and network folders"
                                                    : index_->OriginalPath(folder);
  if (viewTime_ && folder != RestoreIndex::kRoot)
    place += " as it was at " + LocalTimeText(*viewTime_);
  win::SetText(Item_(IDC_RESTORE_PLACE), place);
  SortItems();
  FillItems();
  FillTimes();
  MarkSources({folder});
}

// The lines in the order chosen by the column clicked last.
void RestoreFiles::SortItems() {
  // Each item's key is built once before sorting, so the index lookups and KeptTimesOf are not
  // repeated on every comparison.
  auto key = [&](const Item& item) {
    RowKey row;
    row.isFolder = item.isFolder;
    if (item.isFolder) {
      row.name = index_->FolderAt(item.id).name;
      return row;
    }
    const auto& file = index_->FileAt(item.id);
    row.name = file.name;
    row.location = index_->OriginalPath(file.folder);
    if (const StoredVersion* shown = ShownVersion(item.id)) {
      row.modified = shown->stamp.modified;
      row.size = shown->stamp.size;
      // shown points into file.versions, so its distance from data() is its index, and that index
      // is used again in KeptTimesOf's list. For example, the third version gives index 2.
      row.backedUp = KeptTimesOf(item.id)[static_cast<size_t>(shown - file.versions.data())];
    }
    return row;
  };
  std::vector<std::pair<RowKey, Item>> rows;
  for (const Item& item : items_) rows.push_back({key(item), item});
  // stable_sort leaves rows that compare equal in the order items_ already had.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    return RowBefore(a.first, b.first, sortColumn_, sortAscending_);
  });
  for (size_t i = 0; i < rows.size(); ++i) items_[i] = rows[i].second;
}

void RestoreFiles::SortBy(int column) {
  std::vector<Column> columns = ItemColumns(columnsForSearch_);
  // The clicked index is mapped through the shown layout; an index outside it is ignored. Clicking
  // the sorted column again flips the direction, and a new column starts ascending.
  if (column < 0 || static_cast<size_t>(column) >= columns.size()) return;
  RestoreColumn chosen = columns[static_cast<size_t>(column)].id;
  sortAscending_ = chosen == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = chosen;
  // The selection is kept by the item, not by the row, since rows move when sorted.
  std::optional<Item> selected = SelectedItem();
  SortItems();
  FillItems();
  if (selected) SelectItem(*selected);
}

void RestoreFiles::FillItems() {
  HWND list = Item_(IDC_RESTORE_ITEMS);
  // filling_ stops LVN_ITEMCHANGED from deleting and inserting rows from calling ShowVersions once
  // per row. Drawing stays off until the list is full.
  filling_ = true;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // This must come before SetColumns. New columns start 50 wide, and NoteFittedWidths below
  // records their sized widths before any later comparison.
  NoteDraggedWidths();
  // The columns are rebuilt only when the list switches between folder and search layouts.
  if (columnsForSearch_ != searching_) {
    columnsForSearch_ = searching_;
    SetColumns(list, ItemColumns(searching_));
  }
  SizeColumns(list, ItemColumns(searching_), draggedWidths_, kItemsList);
  for (size_t i = 0; i < items_.size(); ++i)
    AddRow(list, static_cast<int>(i), ItemCells(items_[i]), IconOf(items_[i]));
  // Rows go in before FitContent, so autosize measures the real text.
  FitContent(list, searching_, draggedWidths_);
  NoteFittedWidths();
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  filling_ = false;
  // Deleting the rows cleared the selection, so the versions list is refilled to match.
  ShowVersions();
}

// "report.docx", "2026-12-13 09:00:01", "12 KB", when kept, ["C:\Docs",] "deleted from source, 3
// older versions"; a folder has its name only.
std::vector<std::string> RestoreFiles::ItemCells(const Item& item) const {
  // Cells follow ItemColumns(searching_): Location comes right after the name only when searching.
  if (item.isFolder) return {index_->FolderAt(item.id).name};
  const auto& file = index_->FileAt(item.id);
  std::vector<std::string> cells{file.name};
  if (searching_) cells.push_back(index_->OriginalPath(file.folder));
  if (const StoredVersion* shown = ShownVersion(item.id)) {
    cells.push_back(LocalTimeText(shown->stamp.modified));
    cells.push_back(SizeCell(*shown));
    cells.push_back(
        TimeCell(KeptTimesOf(item.id)[static_cast<size_t>(shown - file.versions.data())]));
  } else {
    // Three empty cells keep the notes in the Notes column when no version is shown.
    cells.insert(cells.end(), {"", "", ""});
  }
  std::vector<std::string> notes;
  if (file.source == SourceState::Deleted) notes.push_back("deleted from source");
  size_t kept = std::count_if(file.versions.begin(), file.versions.end(),
                              [](const StoredVersion& v) { return !v.IsCurrent(); });
  if (kept) notes.push_back(Counted(kept, "older version", "older versions"));
  // Versions are kept with the current backup copy first, so a first version that is not current
  // means there is none. A deleted file with three kept versions and no current copy reads
  // "deleted from source, 3 older versions, no current copy".
  if (!file.versions.empty() && !file.versions.front().IsCurrent())
    notes.push_back("no current copy");
  std::string text;
  for (size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
  cells.push_back(text);
  return cells;
}

const StoredVersion* RestoreFiles::ShownVersion(IndexId file) const {
  // While searching no moment is passed, so the viewing time does not limit which version shows.
  return VersionAsOf(index_->FileAt(file).versions, searching_ ? std::nullopt : ShownMoment());
}

std::vector<std::optional<int64_t>> RestoreFiles::KeptTimesOf(IndexId file) const {
  return KeptTimes(index_->FileAt(file).versions);
}

std::optional<RestoreFiles::Item> RestoreFiles::SelectedItem() const {
  int i = SelectedRow(Item_(IDC_RESTORE_ITEMS));
  // A selected row with no entry in items_ yields none rather than reading past the end.
  if (i < 0 || static_cast<size_t>(i) >= items_.size()) return std::nullopt;
  return items_[static_cast<size_t>(i)];
}

void RestoreFiles::SelectItem(const Item& wanted) {
  // The match is on isFolder as well as id, so a folder is never taken for a file with the same id
  // value.
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) {
    return i.isFolder == wanted.isFolder && i.id == wanted.id;
  });
  if (it == items_.end()) return;
  // The selection change made here is not handled by OnNotify; ShowVersions runs once, explicitly.
  filling_ = true;
  SelectRow(Item_(IDC_RESTORE_ITEMS), static_cast<int>(it - items_.begin()));
  filling_ = false;
  ShowVersions();
}

// ---- the chosen file's versions: the current backup copy first, then the kept ones ----

void RestoreFiles::ShowVersions() {
  HWND list = Item_(IDC_RESTORE_VERSIONS);
  filling_ = true;
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  std::optional<Item> item = SelectedItem();
  if (item && !item->isFolder) {
    const auto& versions = index_->FileAt(item->id).versions;
    std::vector<std::optional<int64_t>> kept = KeptTimesOf(item->id);
    // Rows follow the versions' order, so a row number is an index into versions, which
    // SelectedVersion and OpenVersion rely on.
    for (size_t i = 0; i < versions.size(); ++i) {
      const StoredVersion& v = versions[i];
      AddRow(list, static_cast<int>(i),
             {LocalTimeText(v.stamp.modified), SizeCell(v), TimeCell(kept[i]),
              v.IsCurrent() ? "current backup copy" : "older version"},
             -1);
    }
    const StoredVersion* shown = ShownVersion(item->id);
    // The row selected is the version the items list shows, else the first. With a folder or
    // nothing chosen, the list stays empty, but EnableActions still runs.
    SelectRow(list, shown ? static_cast<int>(shown - versions.data()) : 0);
  }
  filling_ = false;
  EnableActions();
}

std::optional<size_t> RestoreFiles::SelectedVersion() const {
  int v = SelectedRow(Item_(IDC_RESTORE_VERSIONS));
  if (v < 0) return std::nullopt;
  return static_cast<size_t>(v);
}

// The same lines again, with what is now known; the selection, the scroll and the version chosen
// stay.
void RestoreFiles::RefreshItems() {
  HWND list = Item_(IDC_RESTORE_ITEMS);
  // The top row, the item and the version row are read before FillItems clears them all.
  int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
  std::optional<Item> selected = SelectedItem();
  std::optional<size_t> version = SelectedVersion();
  FillItems();
  ScrollTo(list, top);
  if (!selected) return;
  SelectItem(*selected);
  // The scroll is repeated because SelectItem brings the chosen row into view, which can move the
  // list.
  ScrollTo(list, top);
  // The version is restored by its row number.
  if (version) SelectRow(Item_(IDC_RESTORE_VERSIONS), static_cast<int>(*version));
}

RestoreFiles::ViewPlace RestoreFiles::CurrentPlace() const {
  ViewPlace place;
  // The place is recorded by paths and not by ids, so ShowPlace can find it again in an index read
  // anew.
  place.folder = index_->OriginalPath(folder_);
  if (searching_) place.query = query_;
  if (std::optional<Item> item = SelectedItem()) {
    place.chosen = ItemPath(*item);
    place.chosenFolder = item->isFolder;
    std::optional<size_t> v = SelectedVersion();
    if (!item->isFolder && v && *v < index_->FileAt(item->id).versions.size())
      place.version = index_->FileAt(item->id).versions[*v];
  }
  place.top = SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LVM_GETTOPINDEX, 0, 0);
  return place;
}

// The same folder or search, read anew, scrolled as it was, with the same line and version
// chosen where they are still there.
void RestoreFiles::ShowPlace(const ViewPlace& place) {
  // An empty folder path, or one Locate cannot find, falls back to the root.
  std::optional<RestoreIndex::Place> at =
      place.folder.empty() ? std::nullopt : index_->Locate(place.folder);
  IndexId folder = at ? at->folder : RestoreIndex::kRoot;
  if (place.query) {
    // folder_ is set before the search runs again, so a later CurrentPlace records the same
    // folder.
    folder_ = folder;
    ShowFound(*place.query);
  } else {
    ShowFolder(folder);
  }
  HWND list = Item_(IDC_RESTORE_ITEMS);
  ScrollTo(list, static_cast<int>(place.top));
  auto chosen = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
    // Paths are compared without regard to case.
    return item.isFolder == place.chosenFolder && EqualsIgnoringCase(ItemPath(item), place.chosen);
  });
  if (chosen == items_.end()) return;
  SelectItem(*chosen);
  ScrollTo(list, static_cast<int>(place.top));
  if (!place.version || chosen->isFolder) return;
  const auto& versions = index_->FileAt(chosen->id).versions;
  const StoredVersion& was = *place.version;
  // A stamp match counts only when both sizes are known. A version that was not current can
  // otherwise still be found by its stored name; a current one cannot.
  auto v = std::find_if(versions.begin(), versions.end(), [&](const StoredVersion& s) {
    return s.sizeKnown && was.sizeKnown && s.stamp == was.stamp;
  });
  if (v == versions.end() && !was.IsCurrent())
    v = std::find_if(versions.begin(), versions.end(),
                     [&](const StoredVersion& s) { return s.storedName == was.storedName; });
  if (v != versions.end())
    SelectRow(Item_(IDC_RESTORE_VERSIONS), static_cast<int>(v - versions.begin()));
}

std::string RestoreFiles::ItemPath(const Item& item) const {
  // The full original path, used by CurrentPlace and ShowPlace to find the line again.
  return item.isFolder ? index_->OriginalPath(item.id) : index_->OriginalFilePath(item.id);
}

// What the lists tell the window: a line chosen, opened (double-click), a column to sort by,
// Backspace to go up.
INT_PTR RestoreFiles::OnNotify(const NMHDR& note) {
  if (note.idFrom == IDC_RESTORE_ITEMS) {
    switch (note.code) {
      case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(note);
        // Only a change to the selected bit counts, and never while the window itself is filling
        // or selecting.
        if (!filling_ && (change.uChanged & LVIF_STATE) &&
            ((change.uNewState ^ change.uOldState) & LVIS_SELECTED))
          ShowVersions();
        return TRUE;
      }
      case NM_DBLCLK:
        OpenSelected();
        return TRUE;
      case LVN_COLUMNCLICK:
        SortBy(reinterpret_cast<const NMLISTVIEW&>(note).iSubItem);
        return TRUE;
      case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN&>(note).wVKey == VK_BACK) Up();
        return TRUE;
    }
  }
  // Notifications from the versions list and the date picker fall through to FALSE. Only the items
  // list's four cases return TRUE.
  if (note.idFrom == IDC_RESTORE_VERSIONS && note.code == LVN_ITEMCHANGED && !filling_)
    EnableActions();
  if (note.idFrom == IDC_RESTORE_VERSIONS && note.code == NM_DBLCLK) OpenVersion();
  if (note.idFrom == IDC_RESTORE_WHEN && note.code == DTN_DATETIMECHANGE) PickerChanged();
  return FALSE;
}

}  // namespace tv
