#pragma once
// What the folder watcher checks on its own, beside its watches: the listed folders (a missing one
// is watched once it exists, and one deleted and made again is watched afresh, which a watch on
// the old folder never reports), and the folders it holds no watch for, which it lists again
// itself. The clock is injected.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "backup/backup_walk.h"

namespace tv {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct CoveragePeriods {
  std::chrono::milliseconds listedFolderCheck{1000};
  std::chrono::milliseconds minScan{2000};
  // Folders without a watch are looked at again at least this often.
  std::chrono::milliseconds maxScan{60000};
};

// A scan takes at most this share of the time between scans (1/50: 2% of one processor).
inline constexpr int kScanDutyDivisor = 50;

class CoverageSchedule {
 public:
  CoverageSchedule(SteadyClock clock, CoveragePeriods periods);

  // How long until the next check that is needed is due (zero when one is due now); none when
  // there is nothing to check.
  std::optional<std::chrono::milliseconds> UntilNext(bool listedFolders, bool scannedFolders) const;
  // True when the check is due; the next one is then counted from now.
  bool TakeListedFolderCheck();
  bool TakeScan();
  // The duration of the scan just made sets the pause before the next one.
  void ScanTook(std::chrono::steady_clock::duration took);
  std::chrono::milliseconds scanPeriod() const { return scanPeriod_; }

 private:
  SteadyClock clock_;
  CoveragePeriods periods_;
  std::chrono::milliseconds scanPeriod_;
  std::chrono::steady_clock::time_point nextCheck_, nextScan_;
};

enum class ListedFolderAction {
  None,     // missing, as it was
  Keep,     // the same folder, still covered
  Watch,    // it exists now: watch its tree and back it up
  Rewatch,  // another folder under the same name, or its watches are gone: watch it afresh
  Unwatch,  // it is gone: drop its watches
};

// known: the folder watched (or scanned) so far, none when it was missing; covered: whether
// watches or scans still hold it; now: the folder at the path now, none when missing.
ListedFolderAction DecideListedFolder(const std::optional<FolderIdentity>& known, bool covered,
                                      const std::optional<FolderIdentity>& now);

// Log lines.
std::string MissingFolderNote(const std::string& folder);
std::string FolderBackNote(const std::string& folder);
std::string ScanningNote(size_t folders);
std::string AllWatchedNote();

}  // namespace tv
