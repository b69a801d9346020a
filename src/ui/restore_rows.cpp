/*
 * Dates the versions of the restore index and orders the lines of the Restore window's file list.
 * KeptTimes turns each stored version into the moment a pass kept it. BackupTimes runs a
 * caller-given function of that kind over every file under a folder and merges the results into
 * one list of whole seconds, newest first and without repeats. RowBefore is the comparison used to
 * sort the rows by a chosen column.
 */
#include "ui/restore_rows.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "backup/versions/version_upkeep.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

std::vector<std::optional<int64_t>> KeptTimes(const std::vector<StoredVersion>& versions) {
  // One entry per version, in the same order, so callers can index it alongside versions; a
  // backedUp of zero counts as unknown.
  std::vector<std::optional<int64_t>> kept;
  for (const auto& v : versions)
    kept.push_back(v.backedUp ? std::optional<int64_t>(v.backedUp) : std::nullopt);
  return kept;
}

std::vector<int64_t> BackupTimes(
    const RestoreIndex& index, IndexId folder,
    const std::function<std::vector<std::optional<int64_t>>(IndexId file)>& keptTimes) {
  std::vector<int64_t> times;
  // Drops the part below a second: with 10 ticks a second, 25 becomes 20, so versions kept within
  // one second share an entry.
  auto add = [&](int64_t ticks) { times.push_back(ticks - ticks % kTicksPerSecond); };
  for (IndexId file : index.FilesBelow(folder)) {
    const std::vector<StoredVersion>& versions = index.FileAt(file).versions;
    std::vector<std::optional<int64_t>> kept = keptTimes(file);
    // The current copy's making keeps no version: every file's would crowd the list.
    size_t first = !versions.empty() && versions.front().IsCurrent() ? 1 : 0;
    for (size_t i = first; i < kept.size(); ++i)
      if (kept[i]) add(*kept[i]);
  }
  std::sort(times.begin(), times.end(), std::greater<>());
  // After the descending sort, equal seconds sit next to each other, so unique leaves one entry
  // for each second.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

bool RowBefore(const RowKey& a, const RowKey& b, RestoreColumn column, bool ascending) {
  // Folders come first in both directions, because this test runs before ascending is looked at.
  if (a.isFolder != b.isFolder) return a.isFolder;
  const std::string an = FoldCase(a.name), bn = FoldCase(b.name);
  const std::string al = FoldCase(a.location), bl = FoldCase(b.location);
  int order = 0;
  switch (column) {
    case RestoreColumn::Name:
    // Notes has no key of its own in RowKey, so it sorts by name.
    case RestoreColumn::Notes:
      order = an.compare(bn);
      break;
    case RestoreColumn::Location:
      order = al.compare(bl);
      break;
    case RestoreColumn::Modified:
      order = a.modified < b.modified ? -1 : a.modified > b.modified;
      break;
    case RestoreColumn::Size:
      order = a.size < b.size ? -1 : a.size > b.size;
      break;
    case RestoreColumn::BackedUp:
      // An empty optional compares less than any value, so an unknown backup time comes first when
      // ascending.
      order = a.backedUp < b.backedUp ? -1 : a.backedUp > b.backedUp;
      break;
  }
  // Only the column's order is flipped for descending; the tie-break below always runs ascending
  // by name, then location.
  if (order != 0) return ascending ? order < 0 : order > 0;
  return std::tie(an, al) < std::tie(bn, bl);
}

}  // namespace tv
