// The Restore window reads the backup on its own thread of work, shows it folder by folder with
// each file's versions, and marks the files deleted from their sources.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "backup/medium/backup_drive_win.h"
#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/versions/version_shelf_win.h"
#include "backup/versions/version_upkeep.h"
#include "common/text.h"
#include "history/history_file_win.h"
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
  ShowWindow(Item_(IDC_RESTORE_RETRY), SW_HIDE);
  const std::string backup = settings_.backUpPath;
  if (!IsFullPath(backup)) {
    SetStatus("No backup folder is chosen yet: choose one in Settings first.");
    EnableActions();
    return;
  }
  reading_ = true;
  EnableActions();
  SetStatus("Reading the backup in " + backup + "...");
  historyMark_.reset();
  LookAtHistory();  // what ended before this reading is in it
  RestoreIndexSource source{backup, ListedServers(),
                            [shelf = std::make_shared<WinVersionShelf>()](const std::string& path) {
                              return shelf->ReadText(path);
                            },
                            WinVersionShelf::FolderThere};
  // What the passes' records tell is shown at once; the listing then confirms it, and is shown
  // in its place, where the user is, when it differs.
  // A reading asked for again (after a restore) ends the one before early: only the last is shown.
  if (readingStop_) *readingStop_ = true;
  readingStop_ = std::make_shared<std::atomic<bool>>(false);
  backupReader_.Run(
      [this, source, reading = ++readings_, stop = readingStop_, poster = tasks_.poster()] {
        WinFileSystem files;
        WinCopyRecordStore records;
        std::optional<uint64_t> shown;
        auto show = [this, reading, &poster](RestoreIndexResult shownNow) {
          auto result = std::make_shared<RestoreIndexResult>(std::move(shownNow));
          poster.Post([this, result, reading] {
            Guarded([&] {
              if (Gone() || reading != readings_) return;
              // The versions read after the copies: shown in their place, where the user is.
              if (index_ && versionsPending_ && !keep_) keep_ = CurrentPlace();
              BackupRead(std::move(*result));
            });
          });
        };
        if (auto recorded =
                RecordedRestoreIndex(files, records, source, kListingThreads, stop.get(), show)) {
          shown = recorded->index.Digest();
          show(std::move(*recorded));
        }
        auto result = std::make_shared<RestoreIndexResult>(
            BuildRestoreIndex(files, source, kListingThreads, stop.get()));
        DateCopies(files, records, result->index);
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
  versionsPending_ = result.versionsPending;
  ++generation_;
  marked_.clear();
  if (result.error) {
    index_.reset();
    items_.clear();
    FillItems();
    SetStatus("The backup folder " + settings_.backUpPath + " could not be read (error " +
              std::to_string(result.error) + ": " +
              std::string(TrimBlanks(win::SystemErrorText(result.error))) +
              "). Connect the backup drive, then Try again.");
    ShowWindow(Item_(IDC_RESTORE_RETRY), SW_SHOW);
    EnableActions();
    return;
  }
  index_ = std::move(result.index);
  // After a restore, what it did stays on show.
  SetStatus(lastSummary_.empty() ? BackupStatus(result) : lastSummary_);
  if (keep_) {
    ShowPlace(*keep_);
    keep_.reset();
  } else {
    ShowFolder(RestoreIndex::kRoot);
  }
  ShowPending();
  EnableActions();
}

std::string RestoreFiles::BackupStatus(const RestoreIndexResult& result) const {
  const std::string& backup = settings_.backUpPath;
  const std::string where =
      BackupFolderWithLabel(backup, BackupDriveLabel(backup, settings_.backUpMark.label));
  if (result.versionsPending)
    return "Showing " + Counted(index_->FileCount(), "file", "files") + " of the backup " + where +
           "; reading the older versions kept...";
  std::string status = Counted(index_->FileCount(), "file", "files") + " and " +
                       Counted(index_->KeptVersionCount(), "older version", "older versions") +
                       " in the backup " + where + ".";
  if (result.foldersNotListed)
    status.append(" ")
        .append(Counted(result.foldersNotListed, "folder", "folders"))
        .append(" could not be read (error " + std::to_string(result.firstFolderError) + ").");
  if (result.fromRecords) status += " Checking the backup folder...";
  return status;
}

// The listing that confirms what the records showed. When it differs, it is shown in their place
// where the user is (the folder or the search, the line and the version chosen, the scroll), so
// that a restore asked for meanwhile (behind a question or the folder picker) takes the version
// the user chose; when it agrees, only the words that it is being checked go.
void RestoreFiles::BackupListed(RestoreIndexResult result, bool sameAsShown) {
  if (!sameAsShown || !index_) {
    if (index_ && !keep_) keep_ = CurrentPlace();
    return BackupRead(std::move(result));
  }
  confirming_ = false;
  SetStatus(lastSummary_.empty() ? BackupStatus(result) : lastSummary_);
  if (searching_) ShowPlace(CurrentPlace());  // its results are whole now
  EnableActions();
}

void RestoreFiles::ReadAgain() {
  if (index_ && !keep_) keep_ = CurrentPlace();
  ReadBackup();
}

// The backup folder could not be read: a drive plugged in again, a share back on line.
void RestoreFiles::TryAgain() {
  if (reading_) return;
  SetFocus(Item_(IDC_RESTORE_FIND));
  ReadAgain();
}

void RestoreFiles::LookAtHistory() {
  std::wstring path = win::HistoryFileWin::DefaultPath();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  std::pair<uint64_t, int64_t> mark{};
  if (!path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    mark = {file_calls::Size(data.nFileSizeHigh, data.nFileSizeLow),
            file_calls::Ticks(data.ftLastWriteTime)};
  if (!historyMark_) {
    historyMark_ = mark;
    return;
  }
  if (mark == *historyMark_ || reading_ || restoring_ || !index_) return;
  historyMark_ = mark;
  ReadAgain();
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

// A folder opens in the list; a file's chosen version opens with its program, to look at.
void RestoreFiles::OpenSelected() {
  std::optional<Item> item = SelectedItem();
  if (item && item->isFolder) return ShowFolder(item->id);
  if (item) OpenVersion();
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
  struct Look {
    IndexId folder;
    std::string source;
  };
  std::vector<Look> todo;
  for (IndexId folder : folders)
    if (folder != RestoreIndex::kRoot && marked_.insert(folder).second)
      todo.push_back({folder, index_->OriginalPath(folder)});
  if (todo.empty()) return;
  struct Found {
    uint32_t error = 0;
    std::vector<FolderEntry> entries;
  };
  reader_.Run([this, todo, generation = generation_, poster = tasks_.poster()] {
    WinFileSystem files;
    auto found = std::make_shared<std::vector<Found>>();
    for (const Look& look : todo) {
      if (stop_) break;
      Found one;
      one.error = files.List(look.source, one.entries);
      found->push_back(std::move(one));
    }
    poster.Post([this, todo, found, generation] {
      Guarded([&] {
        if (Gone() || generation != generation_ || !index_) return;  // read again since
        for (size_t i = 0; i < found->size(); ++i)
          index_->MarkSources(todo[i].folder, (*found)[i].error, (*found)[i].entries);
        RefreshItems();
      });
    });
  });
}

}  // namespace tv
