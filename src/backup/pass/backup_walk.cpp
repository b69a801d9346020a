#include "backup/pass/backup_walk.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "backup/medium/copy_record.h"
#include "backup/pass/bounded_pass.h"
#include "backup/pass/copy_pool.h"
#include "backup/pass/listing_prefetch.h"
#include "backup/versions/version_upkeep.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {
// Copies waiting for a worker, at most: the queue stays small on huge trees.
constexpr size_t kQueuedCopies = 512;
// How long the walk waits for copies or a listing before it lets window events run again.
constexpr std::chrono::milliseconds kWaitSlice{50};
// Folders listed ahead of the one being walked, at most: enough to keep the listing threads busy,
// few enough that the listings are fresh when they are used.
constexpr size_t kListingsAhead = 16;
// And no further ahead once the listings made hold this many entries: a run of huge folders must
// not fill the memory.
constexpr size_t kEntriesAhead = 50'000;

// The system's "disk full" errors: ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL.
constexpr uint32_t kHandleDiskFull = 39, kDiskFull = 112;

bool IsShortOfRoom(const PassFailure& failure) {
  return failure.kind == FailureKind::CopyFailed &&
         (failure.error == kDiskFull || failure.error == kHandleDiskFull);
}

// One copy, on whichever thread runs it. A file saved while it was read is tried once more; a
// second change leaves it for a later pass. content receives what the copy holds.
std::optional<PassFailure> CopyOne(BackupFileSystem& fs, const std::string& source,
                                   const std::string& target, const std::string& versionFolder,
                                   const std::optional<ContentHash>& replaced,
                                   std::optional<ContentHash>& content) {
  FsResult copied = fs.CopyFileKeepingContent(source, target, versionFolder, replaced, content);
  if (copied.outcome == FsOutcome::SourceChanged)
    copied = fs.CopyFileKeepingContent(source, target, versionFolder, replaced, content);
  switch (copied.outcome) {
    case FsOutcome::Done:
      return std::nullopt;
    case FsOutcome::SourceInUse:
      return PassFailure{FailureKind::SourceInUse, source, copied.error};
    case FsOutcome::SourceChanged:
      return PassFailure{FailureKind::SourceChanged, source, copied.error};
    case FsOutcome::TooLarge:
      return PassFailure{FailureKind::TooLarge, source, copied.error};
    case FsOutcome::NameNotHeld:
      return PassFailure{FailureKind::NameNotHeld, source, copied.error};
    default:
      return PassFailure{FailureKind::CopyFailed, source, copied.error};
  }
}
}  // namespace

std::string ProgressText(std::string_view folder) {
  return "Backing up " + std::string(folder) + ". Please wait...";
}

std::vector<PassTarget> WholeTrees(const std::vector<std::string>& folders) {
  std::vector<PassTarget> targets;
  for (const auto& folder : folders) targets.push_back({folder, true});
  return targets;
}

PassReport BackupWalk::RunTargets(const std::vector<PassTarget>& targets,
                                  const std::string& backUpPath) {
  backUpPath_ = NormalPath(backUpPath);
  fullBackUpPath_ = IsFullPath(backUpPath);  // as given: "C:" is drive C's current folder
  madeFolders_.clear();
  refusedFolders_.clear();
  copiedInto_.clear();
  report_ = {};
  work_.clear();
  listingsRequested_ = 0;
  // Nothing to back up is nothing that failed, with or without a backup folder.
  if (targets.empty()) return report_;
  OpenBackupFolder();
  for (const auto& target : targets) {
    WorkItem item;
    item.target = {WithBackslashes(target.folder), target.wholeTree};
    // Read against whatever the current folder is, it would back up the wrong folder, or none.
    if (!IsFullPath(item.target.folder)) {
      Fail(FailureKind::NotFullPath, target.folder, 0);
      continue;
    }
    item.identity = fs_.Identify(item.target.folder);
    item.realPath = item.identity->found ? item.identity->finalPath : RealPath(item.target.folder);
    item.root = work_.size();
    report_.targets.push_back({item.target.folder});
    work_.push_back(std::move(item));
  }
  // The list grows while it is walked, so index it rather than iterate it.
  for (size_t i = 0; i < work_.size(); ++i) {
    if (report_.stopped || progress_.StopRequested()) {
      report_.stopped = true;
      break;
    }
    // Walking the backup folder as a source would copy the backup into itself on every pass.
    if (InBackupArea(work_[i])) continue;
    RequestListings(i);
    progress_.SetLabel(ProgressText(work_[i].target.folder));
    progress_.HandlePendingEvents();
    MirrorFolder(i);
    ++report_.folders;
  }
  if (copies_) WaitForCopies(0);
  if (storing_) fs_.FinishCopies();
  if (record_) record_->Close(storing_);
  if (listings_) listings_->Clear();
  work_.clear();
  // Told only while the replaced copies are kept: the warning says where they are.
  if (keepVersions_) report_.massChange = FindMassChange(report_);
  return report_;
}

// Asks for the listings of the folders the walk comes to next: each one and its copy.
void BackupWalk::RequestListings(size_t current) {
  if (!listings_) return;
  listingsRequested_ = std::max(listingsRequested_, current);
  for (; listingsRequested_ < work_.size() && listingsRequested_ <= current + kListingsAhead;
       ++listingsRequested_) {
    if (listings_->HeldEntries() > kEntriesAhead) return;
    const WorkItem& item = work_[listingsRequested_];
    if (InBackupArea(item)) continue;
    listings_->Request(item.target.folder);
    // A copy folder the record knows is listed only if its sources turn out not to match.
    std::string copies = DestinationFolder(backUpPath_, item.target.folder);
    if (storing_ && !(record_ && record_->Knows(copies))) listings_->Request(copies);
  }
}

uint32_t BackupWalk::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  if (!listings_) return fs_.List(folder, entries);
  auto listing = listings_->Take(
      folder, [this] { progress_.HandlePendingEvents(); }, kWaitSlice);
  entries = std::move(listing.entries);
  return listing.error;
}

// A folder that is not there yet, as the system names the nearest folder above it that is.
std::string BackupWalk::RealPath(const std::string& path) {
  std::string rest;
  for (std::string folder = NormalPath(path);;) {
    size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos || slash == 0) return path;
    rest = folder.substr(slash) + rest;
    folder.resize(slash);
    FolderIdentity above = fs_.Identify(folder + (IsDriveRoot(folder) ? "\\" : ""));
    if (above.found) return NormalPath(above.finalPath) + rest;
  }
}

void BackupWalk::OpenBackupFolder() {
  backup_ = {};
  area_ = {};
  storing_ = false;
  // An empty or relative backup folder would scatter copies wherever the current folder is.
  if (!fullBackUpPath_) {
    Fail(FailureKind::BackupFolderNotFullPath, backUpPath_, 0);
    return;
  }
  backup_ = fs_.Identify(backUpPath_);
  area_ = BackupAreaRule(backUpPath_, backup_);
  if (!backup_.found || !backup_.isFolder) {
    Fail(FailureKind::BackupFolderMissing, backUpPath_, backup_.found ? 0 : backup_.error);
    backup_ = {};
    return;
  }
  storing_ = true;
  auto learn = [this] { return fs_.LearnTimes(backUpPath_); };
  if (record_) {
    medium_ = record_->Open(
        {backup_.volume, backup_.index, FoldCase(backUpPath_), keepVersions_, MediumTimes{}},
        backUpPath_, learn);
    fs_.UseTimes(medium_);
  } else {
    medium_ = learn();
  }
  if (!medium_.keepsTimes)
    report_.notes.push_back(record_ ? "The backup drive keeps no file times: copies are compared "
                                      "with the files they were made from."
                                    : "The backup drive keeps no file times: copies are compared "
                                      "by size.");
}

bool BackupWalk::InBackupArea(const WorkItem& item) const {
  return area_.Contains({item.target.folder, item.realPath, item.identity});
}

// True when identity is the folder at index folder or one it was found in: following a link
// there would walk in circles.
bool BackupWalk::IsOnTheWay(size_t folder, const FolderIdentity& identity) {
  for (size_t i = folder; i != kNoParent; i = work_[i].parent) {
    if (!work_[i].identity) work_[i].identity = fs_.Identify(work_[i].target.folder);
    if (work_[i].identity->SameAs(identity)) return true;
  }
  return false;
}

void BackupWalk::MirrorFolder(size_t index) {
  if (soFar_) {
    // What a pass given up tells counts every copy finished by then.
    if (copies_) CountFinishedCopies();
    soFar_->Tell(report_);
  }
  const std::string source = work_[index].target.folder;
  std::vector<FolderEntry> entries;
  if (uint32_t error = List(source, entries)) Fail(FailureKind::FolderNotListed, source, error);
  std::string destination;
  // Sources that all match a trusted record need no look at their copies.
  bool covered = storing_ && RecordCovers(source, entries);
  bool stored = storing_ && !covered && MakeDestination(source, destination);
  std::string versionFolder;
  if (stored && keepVersions_) versionFolder = VersionFolder(backUpPath_, destination).value_or("");
  // A folder walked twice (nested listed folders) must see the copies of its first walk, so its
  // copies are waited for and listed afresh.
  bool walkedBefore = stored && !copiedInto_.insert(FoldCase(destination)).second;
  if (walkedBefore && copies_) WaitForCopies(0);

  // One listing of the copies, looked up in memory, instead of one query per file.
  std::vector<FolderEntry> copyList;
  std::unordered_map<std::string, const FolderEntry*> copies;
  std::unordered_set<std::string> cutShort;  // copies written in place and never finished
  if (stored) {
    if (walkedBefore)
      fs_.List(destination, copyList);
    else
      List(destination, copyList);
    if (record_) record_->Listed(destination);
    cutShort = RemoveAbandonedTemporaries(destination, copyList, entries);
    if (!cutShort.empty()) RetireCutShort(source, destination, entries, cutShort, copyList);
    // A plain folder in this listing is there for the subfolder that goes into it, so it need not
    // be made again; a link in its place is not taken, and is refused when that subfolder comes.
    for (const auto& copy : copyList)
      if (copy.isFolder && !copy.isLink) madeFolders_.insert(JoinPath(destination, copy.name));
    for (const auto& copy : copyList)
      if (!copy.isFolder) copies.emplace(FoldCase(copy.name), &copy);
  }

  // Names already met in this folder, case ignored: a second one would land on the same copy.
  std::unordered_set<std::string> names;
  int added = 0;  // files that had no copy yet
  for (const auto& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    if (progress_.StopRequested()) {
      report_.stopped = true;
      return;
    }
    std::string path = JoinPath(source, entry.name);
    // Not listed further, not copied, not a failure: only counted.
    if (leaveOut_.LeavesOut(path, entry.isFolder, entry.hidden, entry.system)) {
      ++report_.leftOut;
      continue;
    }
    if (!entry.isFolder) {
      ++report_.filesSeen;
      ++report_.targets[work_[index].root].filesSeen;
    }
    std::string folded = FoldCase(entry.name);
    if (!names.insert(folded).second) {
      Fail(FailureKind::CaseClash, path, 0);
      continue;
    }
    if (entry.isFolder) {
      if (work_[index].target.wholeTree) AddSubfolder(index, entry, path);
      continue;
    }
    if (!stored || !storing_) continue;
    auto copy = copies.find(folded);
    // A copy cut short while written in place is replaced whatever its time says, and is no
    // version worth keeping.
    if (cutShort.count(folded))
      Copy(path, destination, entry);
    else if (BackUpFile(path, destination, entry, copy == copies.end() ? nullptr : copy->second,
                        versionFolder))
      ++report_.targets[work_[index].root].filesReplaced;
    else if (copy == copies.end())
      ++added;
  }
  if (added && !versionFolder.empty())
    report_.targets[work_[index].root].filesReplaced += Renamed(added, entries, copyList);
}

// Files renamed in place look like new files beside copies whose sources are gone: as many of
// those as there are new files count as replaced, so that a mass rename (files rewritten under
// new names, the originals deleted) is told like a mass rewrite. New files alone are no change
// of anything: photos imported, a folder renamed.
int BackupWalk::Renamed(int added, const std::vector<FolderEntry>& sources,
                        const std::vector<FolderEntry>& copies) const {
  std::unordered_set<std::string> sourceNames;
  for (const auto& source : sources) sourceNames.insert(FoldCase(source.name));
  int vanished = 0;
  for (const auto& copy : copies)
    if (!copy.isFolder && !IsTemporaryFileName(copy.name) &&
        !sourceNames.count(FoldCase(copy.name)))
      ++vanished;
  return std::min(added, vanished);
}

bool BackupWalk::RecordCovers(const std::string& source,
                              const std::vector<FolderEntry>& entries) const {
  if (!record_ || !record_->trusted()) return false;
  std::vector<std::pair<std::string_view, FileStamp>> files;
  for (const auto& entry : entries) {
    if (entry.isFolder) continue;
    if (leaveOut_.LeavesOut(JoinPath(source, entry.name), false, entry.hidden, entry.system))
      continue;
    files.emplace_back(entry.name, entry.stamp);
  }
  return record_->Covers(DestinationFolder(backUpPath_, source), files);
}

void BackupWalk::AddSubfolder(size_t parent, const FolderEntry& entry, const std::string& path) {
  WorkItem child;
  child.target = {path, true};
  child.realPath = JoinPath(work_[parent].realPath, entry.name);
  child.parent = parent;
  child.root = work_[parent].root;
  if (entry.isLink) {
    // Followed, so linked content is backed up; but never in circles and never into the backup.
    FolderIdentity target = fs_.Identify(path);
    if (!target.found) {
      Fail(FailureKind::FolderNotListed, path, target.error);
      return;
    }
    child.realPath = target.finalPath;
    child.identity = target;
    if (IsOnTheWay(parent, target) || InBackupArea(child)) return;
  }
  work_.push_back(std::move(child));
}

bool BackupWalk::MakeDestination(const std::string& source, std::string& destination) {
  for (const auto& level : DestinationLevels(backUpPath_, source)) {
    destination = level;
    // A network source's first levels spell the backup folder itself ("B:\bk\\"); the backup
    // folder is never made by a pass.
    if (IsSameOrInside(backUpPath_, level) && IsSameOrInside(level, backUpPath_)) continue;
    if (!MakeLevel(level)) return false;
  }
  return true;
}

bool BackupWalk::MakeLevel(const std::string& level) {
  if (madeFolders_.count(level)) return true;
  // Told once: every folder below a refused level would meet it again.
  if (refusedFolders_.count(level)) return false;
  FsResult made = fs_.CreateFolder(level);
  if (made.ok()) {
    madeFolders_.insert(level);
    return true;
  }
  refusedFolders_.insert(level);
  // A link planted in the backup tree would send the copies wherever it leads.
  if (made.outcome == FsOutcome::IsLink)
    Fail(FailureKind::LinkSkipped, level, made.error);
  else if (made.outcome == FsOutcome::NameNotHeld)
    Fail(FailureKind::NameNotHeld, level, 0);
  else if (!BackupFolderGone(made.error))
    Fail(FailureKind::FolderNotMade, level, made.error);
  return false;
}

// Copies whose writer was killed (power lost, logoff, a drive pulled out) would otherwise stay
// for good. Media that keep no hidden attribute show them like any file, so a leftover is told by
// its name alone, unless the source folder holds a file of that very name (the copy of a user's
// own file).
// Gives the names (folded) of the copies that such leftovers tell were cut short while written in
// place.
std::unordered_set<std::string> BackupWalk::RemoveAbandonedTemporaries(
    const std::string& destination, const std::vector<FolderEntry>& copies,
    const std::vector<FolderEntry>& sources) {
  std::unordered_set<std::string> sourceNames, cutShort;
  for (const auto& copy : copies) {
    if (copy.isFolder) continue;
    auto writer = LeftoverWriter(copy.name, copy.hidden);
    if (!writer) continue;
    if (sourceNames.empty())
      for (const auto& source : sources) sourceNames.insert(FoldCase(source.name));
    if (sourceNames.count(FoldCase(copy.name))) continue;
    if (auto target = fs_.RemoveAbandonedTemporary(JoinPath(destination, copy.name), *writer))
      cutShort.insert(FoldCase(*target));
  }
  return cutShort;
}

// A copy cut short whose source is gone would otherwise stay as the current copy for good, and a
// restore would hand it back as whole. Its last good version takes its place; with none, it is
// kept only as a version. Either way the source's last state was never backed up: told.
void BackupWalk::RetireCutShort(const std::string& source, const std::string& destination,
                                const std::vector<FolderEntry>& entries,
                                const std::unordered_set<std::string>& cutShort,
                                const std::vector<FolderEntry>& copies) {
  std::unordered_set<std::string> sources;
  for (const auto& entry : entries)
    if (!entry.isFolder) sources.insert(FoldCase(entry.name));
  std::optional<std::string> versionFolder = VersionFolder(backUpPath_, destination);
  if (!versionFolder) return;
  std::vector<FolderEntry> versions;
  bool listed = false;
  for (const auto& copy : copies) {
    std::string folded = FoldCase(copy.name);
    if (copy.isFolder || !cutShort.count(folded) || sources.count(folded)) continue;
    if (!listed) fs_.List(*versionFolder, versions), listed = true;
    // The newest version that is not itself a copy cut short.
    std::optional<VersionName> best;
    std::string bestName;
    for (const auto& version : versions) {
      auto name = ParseVersionFileName(version.name);
      if (!name || FoldCase(name->original) != folded ||
          version.stamp.modified < kCutShortTicks + kTicksPerDay)
        continue;
      if (!best || std::tie(name->stamp, name->counter) > std::tie(best->stamp, best->counter))
        best = name, bestName = version.name;
    }
    std::string target = JoinPath(destination, copy.name);
    std::string path = JoinPath(source, copy.name);
    if (best) {
      if (record_) record_->WillCopy(destination);
      FsResult put = fs_.CopyFileAtomically(JoinPath(*versionFolder, bestName), target, "");
      if (put.ok()) {
        Fail(FailureKind::CutShortPutBack, path, 0);
        continue;
      }
    }
    if (record_) record_->WillCopy(destination);
    FsResult kept = fs_.KeepOnlyAsVersion(target, *versionFolder);
    if (!kept.ok() && BackupFolderGone(kept.error)) return;
    Fail(FailureKind::CutShortKeptDamaged, path, kept.error);
  }
}

bool BackupWalk::BackUpFile(const std::string& path, const std::string& destination,
                            const FolderEntry& entry, const FolderEntry* copy,
                            const std::string& versionFolder) {
  if (!copy) {
    Copy(path, destination, entry);
    return false;
  }
  bool replace = versionFolder.empty() ? CopyIsOutdated(entry.stamp, copy->stamp, medium_)
                                       : CopyDiffers(entry.stamp, copy->stamp, medium_);
  // Where the copy's time says nothing, what it was made from does.
  if (!medium_.keepsTimes && record_)
    replace = CopyOutdatedWithoutTimes(entry.stamp, copy->stamp,
                                       record_->MadeFrom(destination, entry.name));
  if (!replace) {
    if (record_) record_->Verified(destination, entry.name, entry.stamp);
    return false;
  }
  // Someone made this copy read-only on purpose: it stays as it is.
  if (copy->readOnly) {
    Fail(FailureKind::ReadOnlyCopyKept, path, 0);
    return false;
  }
  if (!versionFolder.empty()) MakeVersionFolder(versionFolder);
  // What the copy about to be replaced holds goes with it into the versions record.
  std::optional<ContentHash> replaced;
  if (record_ && !versionFolder.empty())
    replaced = record_->ContentOf(destination, entry.name, copy->stamp, medium_);
  Copy(path, destination, entry, versionFolder, replaced);
  return true;
}

// Made level by level like the copies' folders, so that a level that cannot be made (a file of
// that name in the way) is told by its own name, once; each copy that could not keep its version
// there then fails as well, and says so.
void BackupWalk::MakeVersionFolder(const std::string& versionFolder) {
  const size_t rootEnd = VersionsRoot(backUpPath_).size();
  for (size_t end = rootEnd;; end = versionFolder.find('\\', end + 1)) {
    if (!MakeLevel(versionFolder.substr(0, end))) return;
    if (end == std::string::npos) return;
  }
}

void BackupWalk::Copy(const std::string& source, const std::string& destination,
                      const FolderEntry& entry, const std::string& versionFolder,
                      const std::optional<ContentHash>& replaced) {
  if (record_) record_->WillCopy(destination);
  // The file system and the record, not the walk: a pool outlives the walk that fed it. The
  // record learns of a copy only once it is complete and in place.
  CopyPool::Job job = [&fs = fs_, record = record_, room = room_, source, destination,
                       name = entry.name, stamp = entry.stamp, versionFolder, replaced] {
    if (room) room->BeforeCopy(stamp.size);
    std::string target = JoinPath(destination, name);
    std::optional<ContentHash> content;
    std::optional<PassFailure> failure =
        CopyOne(fs, source, target, versionFolder, replaced, content);
    if (failure && room && IsShortOfRoom(*failure) && room->AfterFull(stamp.size))
      failure = CopyOne(fs, source, target, versionFolder, replaced, content);
    if (!failure && record) record->Verified(destination, name, stamp, content);
    return failure;
  };
  if (!copies_) return Count(job());
  // A full queue is let down to half before the walk goes on, not topped up copy by copy.
  if (copies_->Pending() >= kQueuedCopies) WaitForCopies(kQueuedCopies / 2);
  copies_->Submit(source, std::move(job));
}

void BackupWalk::Count(std::optional<PassFailure> failure) {
  if (!failure) {
    ++report_.filesCopied;
    return;
  }
  // A backup drive unplugged or a share gone in the middle of a pass is one failure, told once.
  bool backupSide =
      failure->kind != FailureKind::SourceInUse && failure->kind != FailureKind::SourceChanged;
  if (backupSide && (!storing_ || BackupFolderGone(failure->error))) return;
  report_.failures.push_back(std::move(*failure));
}

void BackupWalk::WaitForCopies(size_t pending) {
  while (!copies_->WaitUntilAtMost(pending, kWaitSlice)) {
    // Copies not yet started are left for the next pass when the session ends; a pass that left
    // any is stopped, never complete.
    if (progress_.StopRequested() && copies_->Cancel() > 0) report_.stopped = true;
    progress_.HandlePendingEvents();
  }
  CountFinishedCopies();
  if (soFar_) soFar_->Tell(report_);
}

void BackupWalk::CountFinishedCopies() {
  CopyPool::Tally done = copies_->TakeTally();
  report_.filesCopied += done.succeeded;
  for (auto& failure : done.failures) Count(std::move(failure));
}

// A backup drive unplugged or a share gone in the middle of a pass: one failure for the pass,
// not one per file, and no copy tried there any more. Another folder in its place (a mount point
// left empty) is not the backup folder.
bool BackupWalk::BackupFolderGone(uint32_t error) {
  FolderIdentity now = fs_.Identify(backUpPath_);
  if (now.SameAs(backup_)) return false;
  Fail(FailureKind::BackupFolderUnreachable, backUpPath_, now.error ? now.error : error);
  storing_ = false;
  if (copies_) copies_->Cancel();  // the copies queued would each fail in turn
  return true;
}

void BackupWalk::Fail(FailureKind kind, const std::string& path, uint32_t error) {
  report_.failures.push_back({kind, path, error});
}

}  // namespace tv
