#include "watch/folder_coverage.h"

#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

FolderCoverage::FolderCoverage(WatchFileSystem& files, FolderWatches& watches, CoverageSink& sink,
                               SteadyClock clock, CoveragePeriods periods, bool recursive)
    : files_(files),
      watches_(watches),
      sink_(sink),
      clock_(std::move(clock)),
      periods_(periods),
      recursive_(recursive),
      area_(files, clock_),
      schedule_(clock_, periods_) {}

ItemKind FolderCoverage::KindAt(const std::string& path) {
  return KindOf(files_.Probe(path), path, leaveOut_);
}

std::optional<Listing> FolderCoverage::ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (files_.List(folder, entries) != 0) return std::nullopt;
  return ListingOf(folder, entries, leaveOut_);
}

std::optional<FolderIdentity> FolderCoverage::IdentityOf(const std::string& path) {
  FolderIdentity identity = files_.Identify(path);
  if (!identity.found) return std::nullopt;
  return identity;
}

// Whether an item reported by a tree's watch lies in a left-out folder (or a link) below the
// watched folder, which a pass does not enter. Folder-by-folder watches report only names.
bool FolderCoverage::BelowPassedOverFolder(const std::string& watched,
                                           const std::string& relativeName) {
  for (size_t slash = relativeName.find('\\'); slash != std::string::npos;
       slash = relativeName.find('\\', slash + 1)) {
    if (KindAt(JoinPath(watched, relativeName.substr(0, slash))) == ItemKind::PassedOver)
      return true;
  }
  return false;
}

void FolderCoverage::Start(const std::vector<std::string>& folders, const std::string& backUpPath) {
  backUpPath_ = backUpPath;
  listed_.clear();
  for (const std::string& folder : folders) {
    std::string path = WithoutTrailingSeparator(folder);
    // An entry that is not a full path would name whatever folder is current.
    if (!IsFullPath(path)) continue;
    // A listed folder inside the backup area is never watched: its copies would be changes.
    std::optional<FolderIdentity> identity = IdentityOf(path);
    if (!InBackupArea(path, identity)) listed_.push_back({path, identity});
  }
  schedule_ = CoverageSchedule(clock_, periods_);
  scanningNoted_ = false;
  for (ListedFolder& folder : listed_) {
    if (folder.identity) {
      AddTree(folder.path);
    } else {
      folder.noted = false;
      sink_.Note(MissingFolderNote(folder.path));
    }
  }
}

void FolderCoverage::Stop() {
  scanned_.clear();
  scanningNoted_ = false;  // stopping is no news for the log
  Counted();
}

void FolderCoverage::OnItem(const std::string& folder, const std::string& name, ItemAction action) {
  std::string path = JoinPath(folder, name);
  if (InBackupArea(path) || BelowPassedOverFolder(folder, name)) return;
  switch (action) {
    case ItemAction::Removed:
    case ItemAction::RenamedFrom:
      // Nothing to copy: the backup keeps what was removed.
      if (!recursive_) DropTree(path);
      break;
    case ItemAction::Added:
    case ItemAction::RenamedTo:
    case ItemAction::Modified: {
      ItemKind kind = KindAt(path);
      bool appeared = action != ItemAction::Modified;
      if (kind == ItemKind::Folder && appeared) {
        // Watched before it is reported, so whatever lands in it before the pass that the report
        // starts is copied by that pass, and whatever lands later is seen.
        if (!recursive_) AddTree(path);
        sink_.Report({path, ChangeKind::NewFolder});
      } else if (kind == ItemKind::File) {
        sink_.Report({std::string(ParentOf(path)), ChangeKind::InFolder});
      }
      // A folder's own time changes with its content, which its own watch (or a tree's watch)
      // reports; a file gone already was reported when it was written.
      break;
    }
  }
}

void FolderCoverage::OnOverflow(const std::string& folder) {
  // New subfolders may have gone unseen too.
  if (!recursive_) AddTree(folder);
  sink_.Report({folder, ChangeKind::Overflow});
}

bool FolderCoverage::Covered(const std::string& path) const {
  return watches_.Has(path) || scanned_.count(FoldCase(path));
}

// Watches every folder of the tree it can; the others are listed again periodically. Where a
// watch sees the whole tree below it, one watch at the top is enough.
void FolderCoverage::AddTree(const std::string& root) {
  std::vector<std::string> pending = {WithoutTrailingSeparator(root)};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    if (InBackupArea(folder)) continue;
    std::string folded = FoldCase(folder);
    bool watched = watches_.Has(folder);
    if (!watched && watches_.Add(folder)) {
      watched = true;
      scanned_.erase(folded);
    }
    if (watched && recursive_) continue;
    std::optional<Listing> listing = ListFolder(folder);
    if (!listing) continue;  // gone meanwhile
    if (!watched && !scanned_.count(folded)) scanned_[folded] = {folder, listing->digest};
    for (std::string& sub : listing->subfolders) pending.push_back(std::move(sub));
  }
  Counted();
}

// Stops watching and listing a folder and everything below it.
void FolderCoverage::DropTree(const std::string& path) {
  std::string folder = WithoutTrailingSeparator(path);
  watches_.DropTree(folder);
  EraseTree(scanned_, FoldCase(folder), [](const ScannedFolder&) {});
  Counted();
}

std::optional<std::chrono::milliseconds> FolderCoverage::UntilNext() const {
  return schedule_.UntilNext(!listed_.empty(), !scanned_.empty());
}

void FolderCoverage::CheckDue() {
  if (!listed_.empty() && schedule_.TakeListedFolderCheck()) CheckListedFolders();
  if (!scanned_.empty() && schedule_.TakeScan()) {
    auto started = clock_();
    Scan();
    schedule_.ScanTook(clock_() - started);
  }
}

void FolderCoverage::CheckListedFolders() {
  for (ListedFolder& folder : listed_) {
    std::optional<FolderIdentity> now = IdentityOf(folder.path);
    switch (DecideListedFolder(folder.identity, Covered(folder.path), now)) {
      case ListedFolderAction::None:
      case ListedFolderAction::Keep:
        break;
      case ListedFolderAction::Unwatch:
        DropTree(folder.path);
        folder.identity.reset();
        folder.noted = false;
        sink_.Note(MissingFolderNote(folder.path));
        break;
      case ListedFolderAction::Watch:
      case ListedFolderAction::Rewatch:
        DropTree(folder.path);
        folder.identity = now;
        // Made again as a link into the backup: judged as at the start, by what it is now.
        if (InBackupArea(folder.path, now)) break;
        AddTree(folder.path);
        // One that cannot be listed yet is tried again at the next check.
        if (!Covered(folder.path)) break;
        if (!folder.noted) sink_.Note(FolderBackNote(folder.path));
        folder.noted = true;
        sink_.Report({folder.path, ChangeKind::NewFolder});
        break;
    }
  }
}

// Lists each folder that has no watch: a changed listing is a change in that folder, and a
// subfolder not seen before is a new folder (watched, if a watch is free now).
void FolderCoverage::Scan() {
  std::vector<std::string> folders;
  for (const auto& [key, folder] : scanned_) folders.push_back(key);
  for (const std::string& key : folders) {
    auto entry = scanned_.find(key);
    if (entry == scanned_.end()) continue;  // dropped with a folder above it
    std::string path = entry->second.path;
    std::optional<Listing> listing = ListFolder(path);
    if (!listing) {
      // Gone: nothing to copy, and its parent sees it return. Unreadable for now: tried again.
      if (KindAt(path) == ItemKind::Gone) scanned_.erase(entry);
      continue;
    }
    if (listing->digest != entry->second.digest) {
      entry->second.digest = listing->digest;
      sink_.Report({path, ChangeKind::InFolder});
    }
    for (const std::string& sub : listing->subfolders) {
      if (InBackupArea(sub) || Covered(sub)) continue;
      AddTree(sub);
      sink_.Report({sub, ChangeKind::NewFolder});
    }
  }
  Counted();
}

// Keeps the counts other threads read, and tells the log when folders start or stop being
// listed again instead of watched.
void FolderCoverage::Counted() {
  watchedCount_ = watches_.size();
  scannedCount_ = scanned_.size();
  if (!scanned_.empty() && !scanningNoted_) {
    sink_.Note(ScanningNote(scanned_.size()));
    scanningNoted_ = true;
  } else if (scanned_.empty() && scanningNoted_) {
    sink_.Note(AllWatchedNote());
    scanningNoted_ = false;
  }
}

}  // namespace tv
