/*
 * Times and judges what the watcher checks beside its watches: ChangeSettle batches a burst of
 * changes, CoverageSchedule times listed-folder checks and rescans, stretching the rescan pause by
 * each scan's duration, and the free functions decide a listed folder's fate, classify items,
 * digest rescanned folders and word log lines. Both timers read the injected clock on each call.
 */
#include "watch/watch_coverage.h"

#include <algorithm>
#include <functional>

#include "paths/paths.h"

namespace tv {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

namespace {
// Rounded up, so a wait never ends just before what it waits for is due.
milliseconds Until(std::chrono::steady_clock::time_point due,
                   std::chrono::steady_clock::time_point now) {
  auto left = due - now;
  if (left <= left.zero()) return milliseconds(0);
  // 1.2 ms left gives 2 ms; a due time already passed gives 0.
  return std::chrono::ceil<milliseconds>(left);
}
}  // namespace

void ChangeSettle::Changed() {
  last_ = clock_();
  // Only the first change of a burst sets first_, so the cap counted from it does not move while
  // changes keep coming.
  if (!first_) first_ = last_;
}

std::optional<std::chrono::steady_clock::time_point> ChangeSettle::Due() const {
  if (!first_) return std::nullopt;
  // With quiet 400 and longest 5000 ms, changes every 300 ms from 0 keep pushing the quiet time
  // on, and the burst comes due at 5000 ms.
  return std::min(*last_ + quiet_, *first_ + longest_);
}

std::optional<milliseconds> ChangeSettle::UntilDue() const {
  auto due = Due();
  if (!due) return std::nullopt;
  return Until(*due, clock_());
}

bool ChangeSettle::TakeDue() {
  auto due = Due();
  if (!due || clock_() < *due) return false;
  // Clearing both ends the burst; the next Changed starts a new one.
  first_.reset();
  last_.reset();
  return true;
}

CoverageSchedule::CoverageSchedule(SteadyClock clock, CoveragePeriods periods)
    : clock_(std::move(clock)), periods_(periods), scanPeriod_(periods.minScan) {
  auto now = clock_();
  nextCheck_ = now + periods_.listedFolderCheck;
  nextScan_ = now + scanPeriod_;
}

std::optional<milliseconds> CoverageSchedule::UntilNext(bool listedFolders,
                                                        bool scannedFolders) const {
  std::optional<std::chrono::steady_clock::time_point> next;
  if (listedFolders) next = nextCheck_;
  if (scannedFolders) next = next ? std::min(*next, nextScan_) : nextScan_;
  if (!next) return std::nullopt;
  return Until(*next, clock_());
}

bool CoverageSchedule::TakeListedFolderCheck() {
  auto now = clock_();
  if (now < nextCheck_) return false;
  // Counted from now rather than from the missed due time, so a late check does not bring a run of
  // checks straight after it.
  nextCheck_ = now + periods_.listedFolderCheck;
  return true;
}

bool CoverageSchedule::TakeScan() {
  auto now = clock_();
  if (now < nextScan_) return false;
  nextScan_ = now + scanPeriod_;
  return true;
}

void CoverageSchedule::ScanTook(std::chrono::steady_clock::duration took) {
  // A 100 ms scan gives 5000 ms; 10 ms gives 500, raised to minScan 2000; 2 s gives 100 s, cut to
  // maxScan 60000.
  scanPeriod_ = std::clamp(duration_cast<milliseconds>(took * kScanDutyDivisor), periods_.minScan,
                           periods_.maxScan);
  nextScan_ = clock_() + scanPeriod_;
}

ListedFolderAction DecideListedFolder(const std::optional<FolderIdentity>& known, bool covered,
                                      const std::optional<FolderIdentity>& now) {
  // A missing folder is unwatched only when it was known before; one never seen stays as it is.
  if (!now) return known ? ListedFolderAction::Unwatch : ListedFolderAction::None;
  if (!known) return ListedFolderAction::Watch;
  // The same path can name a new folder after a delete.
  if (!known->SameAs(*now) || !covered) return ListedFolderAction::Rewatch;
  return ListedFolderAction::Keep;
}

ItemKind KindOf(const std::optional<FolderEntry>& item, std::string_view path,
                const LeaveOut& leaveOut) {
  if (!item) return ItemKind::Gone;
  // Links are passed over whatever the leave-out rules say.
  if (item->isLink || leaveOut.LeavesOut(path, item->isFolder, item->hidden, item->system))
    return ItemKind::PassedOver;
  return item->isFolder ? ItemKind::Folder : ItemKind::File;
}

Listing ListingOf(const std::string& folder, const std::vector<FolderEntry>& entries,
                  const LeaveOut& leaveOut) {
  Listing listing;
  for (const FolderEntry& entry : entries) {
    std::string path = JoinPath(folder, entry.name);
    // Passed-over entries add neither a subfolder nor anything to the digest.
    if (KindOf(entry, path, leaveOut) == ItemKind::PassedOver) continue;
    if (entry.isFolder) listing.subfolders.push_back(std::move(path));
    std::string seen = entry.name + '|' + std::to_string(entry.stamp.size) + '|' +
                       std::to_string(entry.stamp.modified);
    // A sum does not depend on the order of the entries.
    listing.digest += std::hash<std::string>{}(seen)*0x9E3779B97F4A7C15ull;
  }
  return listing;
}

std::string MissingFolderNote(const std::string& folder) {
  return "Listed folder " + folder + " is missing; it is watched as soon as it exists.";
}

std::string FolderBackNote(const std::string& folder) {
  return "Listed folder " + folder + " exists; watching it and backing it up.";
}

std::string ScanningNote(size_t folders) {
  return std::to_string(folders) + (folders == 1 ? " folder" : " folders") +
         " cannot be watched for changes (no more watches are available); they are listed "
         "again to find changes, at least once a minute.";
}

std::string AllWatchedNote() { return "Every folder is watched for changes again."; }

}  // namespace tv
