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

#include "backup/file_system.h"
#include "backup/leave_out/leave_out.h"
#include "backup/medium/backup_area.h"
#include "backup/medium/medium_times.h"
#include "backup/medium/stamp_compare.h"
#include "backup/pass/pass_report.h"
#include "backup/pass/pass_target.h"
#include "backup/progress_sink.h"
#include "paths/paths.h"

namespace tv {

class CopyPool;
class ListingPrefetch;
class PassRecord;
class PassSoFar;
class RoomKeeper;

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
  // With a room keeper, older versions make way for the copies: before a copy that would take
  // the backup drive short of room, and after one that failed for room, which is then tried once
  // more. Like the record, it must outlive the pool's jobs.
  void KeepRoom(RoomKeeper* room) { room_ = room; }
  // Tells its report so far there at each folder and each wait for copies, for a pass that may be
  // given up (bounded_pass.h).
  void TellSoFar(PassSoFar* soFar) { soFar_ = soFar; }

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
  void RetireCutShort(const std::string& source, const std::string& destination,
                      const std::vector<FolderEntry>& entries,
                      const std::unordered_set<std::string>& cutShort,
                      const std::vector<FolderEntry>& copies);
  // True when it replaces an existing copy.
  bool BackUpFile(const std::string& path, const std::string& destination, const FolderEntry& entry,
                  const FolderEntry* copy, const std::string& versionFolder);
  // One level of a folder in the backup, made once; a level that cannot be made is told once and
  // refused from then on.
  bool MakeLevel(const std::string& level);
  void MakeVersionFolder(const std::string& versionFolder);
  int Renamed(int added, const std::vector<FolderEntry>& sources,
              const std::vector<FolderEntry>& copies) const;
  bool BackupFolderGone(uint32_t error);
  void Fail(FailureKind kind, const std::string& path, uint32_t error);
  void Copy(const std::string& source, const std::string& destination, const FolderEntry& entry,
            const std::string& versionFolder = {},
            const std::optional<ContentHash>& replaced = std::nullopt);
  void Count(std::optional<PassFailure> failure);
  // Waits, handling window events meanwhile, until at most `pending` copies are left, and counts
  // the ones that finished.
  void WaitForCopies(size_t pending);
  void CountFinishedCopies();

  BackupFileSystem& fs_;
  ProgressSink& progress_;
  CopyPool* copies_;
  ListingPrefetch* listings_;
  PassRecord* record_ = nullptr;
  RoomKeeper* room_ = nullptr;
  PassSoFar* soFar_ = nullptr;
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
