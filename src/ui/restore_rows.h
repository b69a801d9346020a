#pragma once
// What the Restore window's lists show of the backup, decided apart from the window: when a pass
// kept each version, and the order of the lines when a column is chosen to sort by.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/restore/restore_index.h"

namespace tv {

// When a pass kept each of a file's versions, in their order, as the index dated them (its
// versions record's moment, else what the names allow). None where that is not known: a current
// copy, unless the index knows when the pass made it.
std::vector<std::optional<int64_t>> KeptTimes(const std::vector<StoredVersion>& versions);

// The backup's times under a folder, newest first, in whole seconds (ticks at the start of the
// second): each moment a pass kept a version of a file there, that is, a pass that changed
// something there. keptTimes gives a file's KeptTimes.
std::vector<int64_t> BackupTimes(
    const RestoreIndex& index, IndexId folder,
    const std::function<std::vector<std::optional<int64_t>>(IndexId file)>& keptTimes);

enum class RestoreColumn { Name, Modified, Size, BackedUp, Location, Notes };

// One line of the file list as it is sorted.
struct RowKey {
  bool isFolder = false;
  std::string name, location;
  int64_t modified = 0;
  uint64_t size = 0;
  std::optional<int64_t> backedUp;
};

// Folders before files whatever the order; then by the column (names case ignored; an unknown
// time before every known one), then by name and location, so equal lines keep one order.
bool RowBefore(const RowKey& a, const RowKey& b, RestoreColumn column, bool ascending);

}  // namespace tv
