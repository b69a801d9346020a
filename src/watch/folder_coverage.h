#pragma once
// Which folders the folder watcher watches, which it lists again itself, and which changes it
// reports: its decisions, apart from the system's watches, its thread and its messages. Every
// listed folder's tree is covered, each folder by a watch while watches are left and listed again
// periodically beyond them; what a pass leaves out and the backup area are neither watched nor
// reported. Used by one thread at a time.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backup/file_system.h"
#include "backup/leave_out/leave_out.h"
#include "backup/medium/backup_area.h"
#include "watch/notification.h"
#include "watch/watch_coverage.h"

namespace tv {

// What the watcher asks the file system, answered by the backup's own probes so that it sees
// items as a pass sees them.
class WatchFileSystem : public AreaProbes {
 public:
  // Every entry of a folder, as a pass lists it; 0, or the error that kept it from being listed.
  virtual uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
  // One item as a listing of its folder would give it; none when it is not there.
  virtual std::optional<FolderEntry> Probe(const std::string& path) = 0;
  bool IsLink(const std::string& path) override {
    std::optional<FolderEntry> item = Probe(path);
    return item && item->isLink;
  }
};

// The system's watches, one per folder (the folder's tree where the system reports it).
class FolderWatches {
 public:
  virtual ~FolderWatches() = default;
  // False when no watch is left or the folder cannot be watched.
  virtual bool Add(const std::string& folder) = 0;
  virtual bool Has(const std::string& folder) const = 0;
  // Stops watching a folder and every folder inside it.
  virtual void DropTree(const std::string& folder) = 0;
  virtual size_t size() const = 0;
};

// Where the coverage's findings go: changes for a pass, and lines for the log.
class CoverageSink {
 public:
  virtual ~CoverageSink() = default;
  virtual void Report(FolderChange change) = 0;
  virtual void Note(std::string line) = 0;
};

// What a watch said happened to an item.
enum class ItemAction { Added, Removed, Modified, RenamedFrom, RenamedTo };

class FolderCoverage {
 public:
  // recursive: a watch sees the whole tree below its folder (Windows), so one at the top of each
  // tree is enough; otherwise (Wine) each folder needs a watch of its own.
  FolderCoverage(WatchFileSystem& files, FolderWatches& watches, CoverageSink& sink,
                 SteadyClock clock, CoveragePeriods periods, bool recursive);

  // What a pass leaves out, whose changes ask for nothing: taken by the next Start.
  void SetLeaveOut(LeaveOut leaveOut) { leaveOut_ = std::move(leaveOut); }
  // Takes the listed folders and the backup folder and watches each listed folder's tree; a
  // missing listed folder is noted, and watched once it exists. Entries that are not full paths
  // are left to the passes, which report them.
  void Start(const std::vector<std::string>& folders, const std::string& backUpPath);
  // Forgets every watch and listing (the watches themselves are closed by their owner).
  void Stop();

  // What a watch of folder reported: name is the item's path below it.
  void OnItem(const std::string& folder, const std::string& name, ItemAction action);
  // A watch lost track of what changed in its folder.
  void OnOverflow(const std::string& folder);
  // A watch may have gone by itself (its folder deleted): the counts are taken again.
  void OnWatchesChanged() { Counted(); }

  // How long until the next check is due; none when there is nothing to check.
  std::optional<std::chrono::milliseconds> UntilNext() const;
  // Makes the checks that are due: the listed folders, and the folders without a watch.
  void CheckDue();

  // Folders with a watch and folders listed again instead; safe to read from any thread.
  size_t WatchedCount() const { return watchedCount_; }
  size_t ScannedCount() const { return scannedCount_; }

 private:
  struct ListedFolder {
    std::string path;
    std::optional<FolderIdentity> identity;  // of the folder being watched; none while missing
    bool noted = true;                       // its return was told (it was there at the start)
  };
  struct ScannedFolder {
    std::string path;
    uint64_t digest = 0;
  };

  ItemKind KindAt(const std::string& path);
  std::optional<Listing> ListFolder(const std::string& folder);
  std::optional<FolderIdentity> IdentityOf(const std::string& path);
  bool BelowPassedOverFolder(const std::string& watched, const std::string& relativeName);
  // The one backup-area rule, with the folder's identity where it is known (a listed folder's).
  bool InBackupArea(const std::string& path,
                    const std::optional<FolderIdentity>& identity = std::nullopt) {
    return area_.Contains(path, backUpPath_, identity);
  }
  bool Covered(const std::string& path) const;
  void AddTree(const std::string& root);
  void DropTree(const std::string& path);
  void CheckListedFolders();
  void Scan();
  void Counted();

  WatchFileSystem& files_;
  FolderWatches& watches_;
  CoverageSink& sink_;
  SteadyClock clock_;
  CoveragePeriods periods_;
  bool recursive_;
  BackupAreaCheck area_;  // what the pass writes is no change to report
  LeaveOut leaveOut_;     // nor is what it leaves out
  std::string backUpPath_;
  std::vector<ListedFolder> listed_;
  std::map<std::string, ScannedFolder> scanned_;  // case-folded path -> folder listed again
  CoverageSchedule schedule_;
  bool scanningNoted_ = false;
  std::atomic<size_t> watchedCount_{0};
  std::atomic<size_t> scannedCount_{0};
};

}  // namespace tv
