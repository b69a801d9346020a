#pragma once
// Keeping the versions tree in bounds: thinning older versions out, making room on a full backup
// drive, and telling a mass change apart from ordinary editing.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backup/file_system.h"
#include "backup/pass/pass_report.h"
#include "settings/keep_versions.h"

namespace tv {

// How old a version may grow under a choice: 30 days, 365 days, without end; none for Off.
int64_t KeptAge(KeepVersions keep);

// When each of one file's versions stopped being its backup copy, as far as the times tell: the
// modification time of the next newer one, or of the current copy for the newest (the upkeep
// takes the version's own change time instead where that is later). Counting age from there, not
// from the version's own time, keeps a file that was left alone for years and then overwritten as
// long as one that changes daily. stamps in any order; the result in the same order.
std::vector<int64_t> RetiredTimes(std::span<const int64_t> stamps, std::optional<int64_t> current);

// Which of one file's versions stay, by the times they were retired: one per 30 seconds for the
// first hour, one per hour for the first day, one per day for the first 30 days, one per week
// after that, each the newest of its interval (intervals counted from 1601, so that a version
// kept once stays kept until its interval widens). Nothing older than KeptAge stays, and the
// newest version stays until it is that old.
std::vector<bool> VersionsToKeep(std::span<const int64_t> retired, int64_t now, KeepVersions keep);

// How much free space the backup drive should keep: the larger of 1 GB and 5% of it, but never
// more than a tenth of it (a 512 MB stick wants 51 MB, not twice its size).
uint64_t RoomWanted(uint64_t driveSize);

// Versions younger than this are never removed to make room: a mass change can then never push
// the last good versions out.
inline constexpr int64_t kRoomFloorAge = 7 * kTicksPerDay;

struct KeptVersionFile {
  std::string path;
  int64_t retired = 0;
  uint64_t size = 0;
};

// The versions to remove, oldest first, until the drive has RoomWanted free; none retired within
// kRoomFloorAge. Fewer when that is not enough.
std::vector<size_t> ChooseForRoom(std::span<const KeptVersionFile> versions, uint64_t freeBytes,
                                  uint64_t driveSize, int64_t now);

// A pass that replaced more than 100 files under one folder it started from, more than half of
// the files seen there: that folder (the one with most replaced) and the count.
std::optional<MassChange> FindMassChange(const PassReport& report);

// What the upkeep reaches the versions tree through.
class VersionShelf {
 public:
  virtual ~VersionShelf() = default;
  virtual uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Free and total bytes of the drive holding folder; false when it cannot tell.
  virtual bool Space(const std::string& folder, uint64_t& freeBytes, uint64_t& driveSize) = 0;
  // The text of a small file, and its replacement (complete or not at all).
  virtual std::optional<std::string> ReadText(const std::string& path) = 0;
  virtual bool WriteText(const std::string& path, const std::string& text) = 0;
  // Removes a temporary copy (a version being copied) when its writer is no longer running.
  virtual void RemoveAbandonedTemporary(const std::string& path, const TemporaryWriter& writer) = 0;
};

struct UpkeepReport {
  bool thinned = false;   // the thinning ran (at most once an hour)
  bool complete = false;  // and went through the whole tree in its time
  int thinnedOut = 0;
  uint64_t thinnedBytes = 0;
  int removedForRoom = 0;
  uint64_t roomBytes = 0;
  bool stillShort = false;  // the drive is still below RoomWanted
};

// The record of the last thinning, in the versions tree.
inline constexpr std::string_view kUpkeepRecord = "~tv thinning.txt";
// How often thinning runs, and how long one run may take before it stops and goes on later.
inline constexpr int64_t kThinningInterval = kTicksPerHour;
inline constexpr int64_t kUpkeepTimeLimit = 10 * kTicksPerSecond;

// Thins the versions tree of backUpPath when the last complete thinning is an hour old (or was
// cut short), and makes room when the drive is short of it. clock gives the time now in ticks;
// the upkeep stops when kUpkeepTimeLimit has passed on it, or once stop says so.
UpkeepReport TendVersions(VersionShelf& shelf, const std::string& backUpPath, KeepVersions keep,
                          const std::function<int64_t()>& clock,
                          const std::function<bool()>& stop = {});

// "Removed 312 older versions, 1.2 GB": the log lines of an upkeep that removed something.
std::vector<std::string> UpkeepLogLines(const UpkeepReport& report);

// "1.2 GB", "340.0 KB", "12 bytes".
std::string SizeText(uint64_t bytes);

}  // namespace tv
