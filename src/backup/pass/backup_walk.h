#pragma once
// The mirroring pass: a breadth-first walk of the listed folders that copies each file whose backup
// copy is missing or older. It reaches files and windows only through the two interfaces below.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "backup/medium/backup_area.h"
#include "paths/paths.h"
#include "backup/leave_out/leave_out.h"
#include "backup/medium/medium_times.h"
#include "backup/pass/pass_report.h"

namespace tv {

// What tells one version of a file from another without reading it.
struct FileStamp {
  int64_t modified = 0;  // last write, in ticks
  uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

class CopyPool;
class ListingPrefetch;
class PassRecord;

struct FolderEntry {
  std::string name;
  bool isFolder = false;
  bool hidden = false;
  bool system = false;
  bool isLink = false;  // a symbolic link or junction
  bool readOnly = false;
  FileStamp stamp;
  // When the entry itself last changed (a name added or dropped, attributes), in ticks, where
  // the listing tells it; 0 elsewhere.
  int64_t changed = 0;
};

// True when the source's version must be copied over an existing copy. Times are compared as
// finely as the backup's medium keeps them (1 tick on NTFS, 2 s on FAT); on a coarser one, times
// it cannot tell apart leave the size to decide, and on one that keeps no times the size alone
// decides. On FAT, which keeps local time, a copy exactly an hour off with the source's size is
// the same version seen across a change of daylight saving time. A source older than its copy is
// left alone.
bool CopyIsOutdated(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium);
// The same in either direction: with the replaced copy kept as a version, a source whose time
// went back (restored from an archive, or once dated in the future) is copied too.
bool CopyDiffers(const FileStamp& source, const FileStamp& copy, const MediumTimes& medium);

enum class FsOutcome {
  Done,
  SourceInUse,    // another program holds the source locked
  SourceChanged,  // the source changed while it was read; nothing was written
  IsLink,         // the folder exists as a link or junction and was not used
  TooLarge,       // larger than the backup medium holds (FAT32: 4 GB)
  NameNotHeld,    // a name the backup medium cannot hold (a trailing dot, a ':')
  Failed,
};

struct FsResult {
  FsOutcome outcome = FsOutcome::Done;
  uint32_t error = 0;  // the system's error code
  bool ok() const { return outcome == FsOutcome::Done; }
};

class BackupFileSystem {
 public:
  virtual ~BackupFileSystem() = default;
  // Every entry of a folder but "." and "..", hidden ones included, in the file system's order.
  // Returns 0, or the error that kept the folder (or the rest of it) from being listed.
  virtual uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
  // Creates one folder, or finds it there. A link or junction in its place is not used (IsLink).
  virtual FsResult CreateFolder(const std::string& path) = 0;
  // Replaces target with a complete copy of one version of source that keeps that version's
  // modification time; a source that changes meanwhile gives SourceChanged. Whatever the outcome,
  // target is either the new copy or left as it was, and nothing else is left behind. Safe to call
  // from several threads at once for different targets. With a version folder, the copy it
  // replaces is kept there as a version first (versions.h); a failure to keep it leaves target
  // as it was.
  virtual FsResult CopyFileAtomically(const std::string& source, const std::string& target,
                                      const std::string& versionFolder) = 0;
  virtual FolderIdentity Identify(const std::string& path) = 0;
  // What the medium holding the backup folder keeps of modification times, learned by trying.
  virtual MediumTimes LearnTimes(const std::string& backupFolder) = 0;
  // Called once the pass's copies are done: what the medium settles only later is seen to.
  virtual void FinishCopies() {}
  // Removes a temporary copy left by an earlier copy when it cannot be another live pass's
  // (TemporaryIsAbandoned). Where that leftover tells of a copy written over its target in place
  // and cut short, the target is marked as older than any source and its name (in the same
  // folder) returned: it must be copied again, and is no version worth keeping.
  virtual std::optional<std::string> RemoveAbandonedTemporary(const std::string& path,
                                                              const TemporaryWriter& writer) = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetLabel(std::string_view text) = 0;
  // Lets pending window events run; called once per folder, and while the pass waits for copies.
  virtual void HandlePendingEvents() = 0;
  // True once the pass should end early (the session is ending); asked before each folder and
  // each file.
  virtual bool StopRequested() { return false; }
};

// One folder a pass starts from. A listed folder is mirrored with its whole tree; a folder where
// a change was seen may be mirrored on its own (its files, not its subfolders).
struct PassTarget {
  std::string folder;
  bool wholeTree = true;
};

// The listed folders as a pass's targets, each with its whole tree.
std::vector<PassTarget> WholeTrees(const std::vector<std::string>& folders);

std::string ProgressText(std::string_view folder);

class BackupWalk {
 public:
  // With a pool, copies run on its threads while the walk goes on; without one, one after another.
  // With a prefetch, folders are listed ahead of the walk. The file system must then take calls
  // from several threads and outlive the pool's jobs.
  BackupWalk(BackupFileSystem& fs, ProgressSink& progress, CopyPool* copies = nullptr,
             ListingPrefetch* listings = nullptr)
      : fs_(fs), progress_(progress), copies_(copies), listings_(listings) {}
  // A target that is not a full path (IsFullPath) is a failure of the pass, not skipped unseen.
  PassReport RunTargets(const std::vector<PassTarget>& targets, const std::string& backUpPath);
  // What the walk leaves out from now on (by default system items and temporary copies).
  void SetLeaveOut(LeaveOut leaveOut) { leaveOut_ = std::move(leaveOut); }
  // Keeps each replaced copy as a version, and copies any source that differs from its copy.
  void KeepVersions(bool keep) { keepVersions_ = keep; }
  // With a record of the source stamps the copies were made from (copy_record.h), a folder whose
  // files all match a trusted record is not listed on the backup side; the pass keeps the record
  // up to date. Like the file system, the record must outlive the pool's jobs.
  void UseRecord(PassRecord* record) { record_ = record; }

 private:
  static constexpr size_t kNoParent = static_cast<size_t>(-1);
  struct WorkItem {
    PassTarget target;
    std::string realPath;  // the folder as the system names it (links and short names resolved)
    size_t parent = kNoParent;               // the folder it was found in, an index into work_
    std::optional<FolderIdentity> identity;  // known for listed folders and links
    size_t root = 0;                         // the target it was reached from, an index into work_
  };

  std::string RealPath(const std::string& path);
  void OpenBackupFolder();
  bool InBackupArea(const WorkItem& item) const;
  bool IsOnTheWay(size_t folder, const FolderIdentity& identity);
  void RequestListings(size_t current);
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries);
  void MirrorFolder(size_t index);
  bool RecordCovers(const std::string& source, const std::vector<FolderEntry>& entries) const;
  void AddSubfolder(size_t parent, const FolderEntry& entry, const std::string& path);
  bool MakeDestination(const std::string& source, std::string& destination);
  std::unordered_set<std::string> RemoveAbandonedTemporaries(
      const std::string& destination, const std::vector<FolderEntry>& copies,
      const std::vector<FolderEntry>& sources);
  // True when it replaces an existing copy.
  bool BackUpFile(const std::string& path, const std::string& destination, const FolderEntry& entry,
                  const FolderEntry* copy, const std::string& versionFolder);
  bool BackupFolderGone(uint32_t error);
  void Fail(FailureKind kind, const std::string& path, uint32_t error);
  void Copy(const std::string& source, const std::string& destination, const FolderEntry& entry,
            const std::string& versionFolder = {});
  void Count(std::optional<PassFailure> failure);
  // Waits, handling window events meanwhile, until at most `pending` copies are left, and counts
  // the ones that finished.
  void WaitForCopies(size_t pending);

  BackupFileSystem& fs_;
  ProgressSink& progress_;
  CopyPool* copies_;
  ListingPrefetch* listings_;
  PassRecord* record_ = nullptr;
  size_t listingsRequested_ = 0;                // work items whose listings were asked for
  std::unordered_set<std::string> copiedInto_;  // destination folders already walked in this pass
  std::string backUpPath_;
  bool fullBackUpPath_ = false;
  FolderIdentity backup_;
  BackupAreaRule area_;
  bool storing_ = false;  // the backup folder is there: copies can be made
  MediumTimes medium_;
  bool keepVersions_ = false;
  std::vector<WorkItem> work_;
  std::unordered_set<std::string> madeFolders_;     // destination levels made in this pass
  std::unordered_set<std::string> refusedFolders_;  // and those that could not be used
  PassReport report_;
  LeaveOut leaveOut_;
};

}  // namespace tv
