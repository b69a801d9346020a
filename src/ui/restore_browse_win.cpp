// The Restore window reads the backup on its own thread of work, shows it folder by folder with
// each file's versions, and marks the files deleted from their sources.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "backup/medium/backup_drive_win.h"
#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/versions/version_shelf_win.h"
#include "backup/versions/version_upkeep.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/device_context_win.h"
#include "platform/win/error_text_win.h"
#include "platform/win/text_win.h"
#include "settings/settings.h"
#include "ui/restore_files_win.h"
#include "ui/time_text_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

constexpr size_t kListingThreads = 4;  // listings under Wine mostly wait: several at once pay

}  // namespace

void RestoreFiles::ReadBackup() {
  const std::string backup = settings_.backUpPath;
  if (!IsFullPath(backup)) {
    SetStatus("No backup folder is chosen yet: choose one in Settings first.");
    EnableActions();
    return;
  }
  reading_ = true;
  EnableActions();
  SetStatus("Reading the backup in " + backup + "...");
  RestoreIndexSource source{backup, ListedServers(),
                            [shelf = std::make_shared<WinVersionShelf>()](const std::string& path) {
                              return shelf->ReadText(path);
                            }};
  // What the passes' records tell is shown at once; the listing then confirms it, and is shown
  // in its place, where the user is, when it differs.
  // A reading asked for again (after a restore) ends the one before early: only the last is shown.
  if (readingStop_) *readingStop_ = true;
  readingStop_ = std::make_shared<std::atomic<bool>>(false);
  backupReader_.Run([this, source, reading = ++readings_, stop = readingStop_,
                     poster = tasks_.poster()] {
    WinFileSystem files;
    WinCopyRecordStore records;
    std::optional<uint64_t> shown;
    if (auto recorded = RecordedRestoreIndex(files, records, source, kListingThreads, stop.get())) {
      shown = recorded->index.Digest();
      auto result = std::make_shared<RestoreIndexResult>(std::move(*recorded));
      poster.Post([this, result, reading] {
        Guarded([&] {
          if (!Gone() && reading == readings_) BackupRead(std::move(*result));
        });
      });
    }
    auto result = std::make_shared<RestoreIndexResult>(
        BuildRestoreIndex(files, source, kListingThreads, stop.get()));
    KeepListedVersions(files, records, *result);  // for the next opening
    bool same = shown && !result->error && result->index.Digest() == *shown;
    poster.Post([this, result, reading, shown, same] {
      Guarded([&] {
        if (Gone() || reading != readings_) return;
        if (!shown) return BackupRead(std::move(*result));
        BackupListed(std::move(*result), same);
      });
    });
  });
}

// The servers of the listed network folders: "\\nas\share\x" gives "nas".
std::vector<std::string> RestoreFiles::ListedServers() const {
  std::vector<std::string> servers;
  for (const auto& folder : settings_.folderList) {
    std::string path = WithBackslashes(folder);
    if (path.starts_with("\\\\")) servers.push_back(path.substr(2, path.find('\\', 2) - 2));
  }
  return servers;
}

void RestoreFiles::BackupRead(RestoreIndexResult result) {
  reading_ = false;
  confirming_ = result.fromRecords && !result.error;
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
  // After a restore, what it did stays on show, until the listing has confirmed the backup.
  SetStatus(lastSummary_.empty() ? BackupStatus(result) : lastSummary_);
  if (!result.fromRecords) lastSummary_.clear();
  ShowFolder(RestoreIndex::kRoot);
  ShowPending();
  EnableActions();
}

std::string RestoreFiles::BackupStatus(const RestoreIndexResult& result) const {
  const std::string& backup = settings_.backUpPath;
  std::string status =
      Counted(index_->FileCount(), "file", "files") + " and " +
      Counted(index_->KeptVersionCount(), "older version", "older versions") + " in the backup " +
      BackupFolderWithLabel(backup, BackupDriveLabel(backup, settings_.backUpMark.label)) + ".";
  if (result.foldersNotListed)
    status.append(" ")
        .append(Counted(result.foldersNotListed, "folder", "folders"))
        .append(" could not be read (error " + std::to_string(result.firstFolderError) + ").");
  if (result.fromRecords) status += " Checking the backup folder...";
  return status;
}

// The listing that confirms what the records showed: when it differs, it is shown in their place,
// in the folder the user was at, or with the search shown again; the file and the version chosen
// (found by their names) stay chosen, so that a restore asked for meanwhile (behind a question or
// the folder picker) takes the version the user chose.
void RestoreFiles::BackupListed(RestoreIndexResult result, bool sameAsShown) {
  std::string file;
  std::optional<std::string> version;
  if (std::optional<Item> item = index_ ? SelectedItem() : std::nullopt) {
    if (!item->isFolder) {
      file = index_->OriginalFilePath(item->id);
      const auto& versions = index_->FileAt(item->id).versions;
      LRESULT v = SendDlgItemMessageW(hwnd_, IDC_RESTORE_VERSIONS, LB_GETCURSEL, 0, 0);
      if (v >= 0 && static_cast<size_t>(v) < versions.size())
        version = versions[static_cast<size_t>(v)].storedName;
    }
  }
  bool wasSearching = searching_;
  if (sameAsShown && index_) {
    confirming_ = false;
    SetStatus(lastSummary_.empty() ? BackupStatus(result) : lastSummary_);
    lastSummary_.clear();
  } else {
    if (index_ && pendingPath_.empty() && !searching_)
      pendingPath_ = file.empty() ? index_->OriginalPath(folder_) : file;
    BackupRead(std::move(result));
  }
  if (!index_) return;
  if (wasSearching) Search();  // its results are whole now
  if (!file.empty()) ChooseAgain(file, version);
}

void RestoreFiles::ChooseAgain(const std::string& file, const std::optional<std::string>& version) {
  std::optional<RestoreIndex::Place> place = index_->Locate(file);
  if (!place || !place->file) return;
  SelectItem({false, *place->file});
  if (SelectedItem() == std::nullopt || !version) return;
  const auto& versions = index_->FileAt(*place->file).versions;
  for (size_t i = 0; i < versions.size(); ++i)
    if (versions[i].storedName == *version)
      SendDlgItemMessageW(hwnd_, IDC_RESTORE_VERSIONS, LB_SETCURSEL, i, 0);
  EnableActions();
}

// The place asked for before the backup was read.
void RestoreFiles::ShowPending() {
  if (pendingPath_.empty()) return;
  std::optional<RestoreIndex::Place> place = index_->Locate(pendingPath_);
  if (!place && confirming_) {
    // The records may not know it: the listing that follows tells.
    SetStatus("Looking for " + pendingPath_ + " in the backup folder...");
    return;
  }
  if (!place) {
    SetStatus(pendingPath_ + " is not in the backup.");
  } else {
    ShowFolder(place->folder);
    if (place->file) SelectItem({false, *place->file});
  }
  pendingPath_.clear();
}

// ---- what the lists show ----

void RestoreFiles::ShowFolder(IndexId folder) {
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

void RestoreFiles::FillItems() {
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
std::string RestoreFiles::ItemText(const Item& item) const {
  if (item.isFolder) {
    const auto& f = index_->FolderAt(item.id);
    return f.name + (f.name.ends_with('\\') ? "" : "\\");
  }
  const auto& file = index_->FileAt(item.id);
  std::string text = file.name + "\t";
  if (!file.versions.empty()) {
    const StoredVersion& newest = file.versions.front();
    // A version known from its record alone has no size until the listing is in.
    text += LocalTimeText(newest.stamp.modified) + " \t" +
            (newest.sizeKnown ? SizeText(newest.stamp.size) : "");
  }
  text += "\t";
  std::vector<std::string> notes;
  if (file.source == SourceState::Deleted) notes.push_back("deleted from source");
  size_t kept = std::count_if(file.versions.begin(), file.versions.end(),
                              [](const StoredVersion& v) { return !v.IsCurrent(); });
  if (kept) notes.push_back(Counted(kept, "older version", "older versions"));
  if (!file.versions.empty() && !file.versions.front().IsCurrent())
    notes.push_back("no current copy");
  for (size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
  if (searching_) text += "  in " + index_->OriginalPath(file.folder);
  return text;
}

std::optional<RestoreFiles::Item> RestoreFiles::SelectedItem() const {
  LRESULT i = SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_GETCURSEL, 0, 0);
  if (i < 0 || static_cast<size_t>(i) >= items_.size()) return std::nullopt;
  return items_[static_cast<size_t>(i)];
}

void RestoreFiles::SelectItem(const Item& wanted) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) {
    return i.isFolder == wanted.isFolder && i.id == wanted.id;
  });
  if (it == items_.end()) return;
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_SETCURSEL, it - items_.begin(), 0);
  ShowVersions();
}

// The chosen file's versions: the current backup copy first, then the kept ones, newest first.
void RestoreFiles::ShowVersions() {
  HWND list = Item_(IDC_RESTORE_VERSIONS);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  std::optional<Item> item = SelectedItem();
  if (item && !item->isFolder) {
    for (const auto& v : index_->FileAt(item->id).versions) {
      std::string size = v.sizeKnown ? SizeText(v.stamp.size) : "";
      std::string text = LocalTimeText(v.stamp.modified) + " \t" + size + "\t" +
                         (v.IsCurrent() ? "current backup copy" : "older version");
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::Widen(text).c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, 0, 0);
  }
  EnableActions();
}

void RestoreFiles::OpenSelected() {
  std::optional<Item> item = SelectedItem();
  if (item && item->isFolder) ShowFolder(item->id);
}

void RestoreFiles::Up() {
  if (!index_) return;
  if (searching_) return ShowFolder(folder_);
  if (folder_ == RestoreIndex::kRoot) return;
  IndexId from = folder_;
  ShowFolder(index_->FolderAt(folder_).parent);
  SelectItem({true, from});
}

// Looks at the source folders on the window's thread of work, and marks files deleted there.
void RestoreFiles::MarkSources(std::vector<IndexId> folders) {
  std::vector<std::pair<IndexId, std::string>> todo;
  for (IndexId folder : folders)
    if (folder != RestoreIndex::kRoot && marked_.insert(folder).second)
      todo.push_back({folder, index_->OriginalPath(folder)});
  if (todo.empty()) return;
  reader_.Run([this, todo, generation = generation_, poster = tasks_.poster()] {
    WinFileSystem files;
    auto listings = std::make_shared<std::vector<std::pair<uint32_t, std::vector<FolderEntry>>>>();
    for (const auto& [folder, path] : todo) {
      if (stop_) break;
      std::vector<FolderEntry> entries;
      uint32_t error = files.List(path, entries);
      listings->push_back({error, std::move(entries)});
    }
    poster.Post([this, todo, listings, generation] {
      Guarded([&] {
        if (Gone() || generation != generation_ || !index_) return;  // read again since
        for (size_t i = 0; i < listings->size(); ++i)
          index_->MarkSources(todo[i].first, (*listings)[i].first, (*listings)[i].second);
        RefreshItems();
      });
    });
  });
}

// The same lines again, with what is now known; the selection stays.
void RestoreFiles::RefreshItems() {
  LRESULT selected = SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_GETCURSEL, 0, 0);
  LRESULT top = SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_GETTOPINDEX, 0, 0);
  FillItems();
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_SETTOPINDEX, top, 0);
  SendDlgItemMessageW(hwnd_, IDC_RESTORE_ITEMS, LB_SETCURSEL, selected, 0);
  ShowVersions();
}

}  // namespace tv
