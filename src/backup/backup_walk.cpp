#include "backup/backup_walk.h"

#include <unordered_map>

#include "backup/backup_paths.h"
#include "backup/copy_pool.h"
#include "common/text.h"

namespace tv {

namespace {
// Copies waiting for a worker, at most: the queue stays small on huge trees.
constexpr size_t kQueuedCopies = 512;
// How long the walk waits for copies before it lets window events run again.
constexpr std::chrono::milliseconds kWaitSlice{50};
}  // namespace

std::string ProgressText(std::string_view folder) {
  return "Backing up " + std::string(folder) + ". Please wait...";
}

PassReport BackupWalk::Run(const std::vector<std::string>& folderList,
                           const std::string& backUpPath) {
  std::vector<PassTarget> targets;
  for (const auto& folder : folderList) targets.push_back({folder, true});
  return RunTargets(targets, backUpPath);
}

PassReport BackupWalk::RunTargets(const std::vector<PassTarget>& targets,
                                  const std::string& backUpPath) {
  backUpPath_ = backUpPath;
  madeFolders_.clear();
  copiedInto_.clear();
  report_ = {};
  std::vector<PassTarget> work;
  for (const auto& target : targets)
    work.push_back({WithBackslashes(target.folder), target.wholeTree});
  // The list grows while it is walked, so index it rather than iterate it.
  for (size_t i = 0; i < work.size(); ++i) {
    PassTarget target = work[i];
    const std::string& source = target.folder;
    // Walking the backup folder as a source would copy the backup into itself on every pass.
    if (!IsMirrorableSource(source) || IsBackupArea(source, backUpPath_)) continue;
    progress_.SetLabel(ProgressText(source));
    progress_.HandlePendingEvents();
    MirrorFolder(source, target.wholeTree ? &work : nullptr);
    ++report_.folders;
  }
  if (copies_) WaitForCopies(0);
  return report_;
}

void BackupWalk::MirrorFolder(const std::string& source, std::vector<PassTarget>* work) {
  std::vector<FolderEntry> entries = fs_.List(source);
  std::string destination = DestinationFolder(backUpPath_, source);
  // A folder walked twice (nested listed folders) must see the copies of its first walk.
  if (copies_ && !copiedInto_.insert(FoldCase(destination)).second) WaitForCopies(0);

  // One listing of the copies, looked up in memory, instead of one query per file. A backup
  // folder that lists is there already with every level above it; one that lists nothing is
  // made (or found empty) level by level and holds no copies to compare with.
  std::vector<FolderEntry> listed;
  if (IsUsableBackupFolder(backUpPath_)) listed = fs_.List(destination);
  bool stored = !listed.empty() || MakeDestination(source, destination);
  std::unordered_map<std::string, FolderEntry> copies;
  for (auto& copy : listed)
    if (!copy.isFolder) copies.emplace(FoldCase(copy.name), std::move(copy));

  for (const auto& entry : entries) {
    if (entry.hiddenOrSystem || entry.name == "." || entry.name == "..") continue;
    std::string path = JoinPath(source, entry.name);
    if (entry.isFolder) {
      if (work && !entry.isLink) work->push_back({path, true});
      continue;
    }
    ++report_.filesSeen;
    if (!stored) continue;
    auto copy = copies.find(FoldCase(entry.name));
    if (copy != copies.end()) {
      if (entry.modified <= copy->second.modified) continue;
      // Someone made this copy read-only on purpose: it stays as it is.
      if (copy->second.readOnly) {
        report_.failures.push_back({FailureKind::ReadOnlyCopyKept, path, 0});
        continue;
      }
    }
    Copy(path, JoinPath(destination, entry.name));
  }
}

void BackupWalk::Copy(const std::string& source, const std::string& target) {
  // The file system, not the walk: a pool outlives the walk that fed it.
  CopyPool::Job job = [&fs = fs_, source, target]() -> std::optional<PassFailure> {
    if (fs.CopyFileAtomically(source, target)) return std::nullopt;
    return PassFailure{FailureKind::CopyFailed, source, 0};
  };
  if (!copies_) return Count(job());
  // A full queue is let down to half before the walk goes on, not topped up copy by copy.
  if (copies_->Pending() >= kQueuedCopies) WaitForCopies(kQueuedCopies / 2);
  copies_->Submit(source, std::move(job));
}

void BackupWalk::Count(std::optional<PassFailure> failure) {
  if (failure)
    report_.failures.push_back(std::move(*failure));
  else
    ++report_.filesCopied;
}

void BackupWalk::WaitForCopies(size_t pending) {
  while (!copies_->WaitUntilAtMost(pending, kWaitSlice)) {
    // Copies not yet started are left for the next pass when the session ends.
    if (progress_.StopRequested()) copies_->Cancel();
    progress_.HandlePendingEvents();
  }
  CopyPool::Tally done = copies_->TakeTally();
  report_.filesCopied += done.succeeded;
  for (auto& failure : done.failures) Count(std::move(failure));
}

bool BackupWalk::MakeDestination(const std::string& source, std::string& destination) {
  // An empty or relative backup folder would scatter copies wherever the current folder is.
  if (!IsUsableBackupFolder(backUpPath_)) return false;
  bool made = false;
  for (const auto& level : DestinationLevels(backUpPath_, source)) {
    destination = level;
    // A network source's first levels spell the backup folder itself ("B:\bk\\"); the backup
    // folder is never made by a pass.
    if (IsSameOrInside(backUpPath_, level) && IsSameOrInside(level, backUpPath_)) continue;
    if (madeFolders_.count(level)) {
      made = true;
      continue;
    }
    made = fs_.CreateFolder(level);
    if (made) madeFolders_.insert(level);
  }
  return made;
}

}  // namespace tv
