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
#include <vector>

#include "backup/file_system.h"
#include "backup/leave_out/leave_out.h"
#include "paths/paths.h"

namespace tv {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct CoveragePeriods {
  std::chrono::milliseconds listedFolderCheck{1000};
  std::chrono::milliseconds minScan{2000};
  // Folders without a watch are looked at again at least this often.
  std::chrono::milliseconds maxScan{60000};
  // Changes are handed on once none has come for settleQuiet, and at the latest settleLongest
  // after the first of them.
  std::chrono::milliseconds settleQuiet{400};
  std::chrono::milliseconds settleLongest{5000};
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

// When gathered changes are handed on. A program's save is a burst of writes and renames (a
// temporary file written, renamed over the document, an owner file made): handing them on once
// the burst is over makes one pass of it instead of one pass and another after it.
class ChangeSettle {
 public:
  ChangeSettle(SteadyClock clock, const CoveragePeriods& periods)
      : clock_(std::move(clock)), quiet_(periods.settleQuiet), longest_(periods.settleLongest) {}
  void Changed();
  // How long until the changes waiting are due; none when none waits.
  std::optional<std::chrono::milliseconds> UntilDue() const;
  // True, once, when changes wait and are due.
  bool TakeDue();

 private:
  std::optional<std::chrono::steady_clock::time_point> Due() const;

  SteadyClock clock_;
  std::chrono::milliseconds quiet_, longest_;
  std::optional<std::chrono::steady_clock::time_point> first_, last_;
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

// What an item is to the watcher. What a pass passes over (what it leaves out, and links) asks
// for nothing, and such a folder needs no watch.
enum class ItemKind { Gone, File, Folder, PassedOver };
ItemKind KindOf(const std::optional<FolderEntry>& item, std::string_view path,
                const LeaveOut& leaveOut);

// A folder listed again instead of watched, as the watcher keeps it: a digest of what a pass would
// look at (names, sizes, times), whatever order the file system lists them in, and its subfolders.
struct Listing {
  uint64_t digest = 0;
  std::vector<std::string> subfolders;
};
Listing ListingOf(const std::string& folder, const std::vector<FolderEntry>& entries,
                  const LeaveOut& leaveOut);

// Erases from a map keyed by case-folded path the folder (folded) and everything inside it,
// handing each value to drop first. Keys that share the prefix but are not inside (c:\docs2 for
// c:\docs) sort among them.
template <typename Map, typename Drop>
void EraseTree(Map& byFolder, const std::string& folded, Drop drop) {
  for (auto it = byFolder.lower_bound(folded); it != byFolder.end();) {
    if (it->first.compare(0, folded.size(), folded) != 0) break;
    if (IsSameOrInside(it->first, folded)) {
      drop(it->second);
      it = byFolder.erase(it);
    } else {
      ++it;
    }
  }
}

// Log lines.
std::string MissingFolderNote(const std::string& folder);
std::string FolderBackNote(const std::string& folder);
std::string ScanningNote(size_t folders);
std::string AllWatchedNote();

}  // namespace tv
