#pragma once
// Restoring files from the backup: what to copy where (the plan, from the index), and the copies
// themselves. A restore writes like a backup copy, through a temporary file renamed into place
// with the version's time, and never loses a file: one found where a version goes is kept as a
// version in the backup first, or, outside the original place, left alone beside it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/file_system.h"
#include "backup/progress_sink.h"
#include "backup/restore/restore_index.h"

namespace tv {

struct RestoreStep {
  std::string from;  // the stored version
  std::string to;    // the file it becomes
  FileStamp stamp;   // the version's
  // Back at the original place: the versions folder where a different file found at `to` is
  // kept first, and the stamps of what the backup already holds of that file (a file there with
  // one of them is safe already). Empty when restoring elsewhere: a different file found there
  // stays, and the version takes a free name beside it ("report (2).docx").
  std::string keepFolder;
  std::vector<FileStamp> held;
};

// Each file of a folder's tree, as it was at `when` (ticks since 1601, UTC): the newest version
// of each at or before that time; files that did not exist then are left out. Without `when`:
// each file's newest version. With `elsewhere`, the folder goes into that folder under its own
// name, instead of back to its original place.
std::vector<RestoreStep> PlanFolderRestore(const RestoreIndex& index, IndexId folder,
                                           std::optional<int64_t> when,
                                           const std::string* elsewhere = nullptr);
// One version of one file, back to its place or into `elsewhere`.
RestoreStep PlanFileRestore(const RestoreIndex& index, IndexId file, const StoredVersion& version,
                            const std::string* elsewhere = nullptr);

enum class RestoreFailureKind {
  NotRestored,    // not copied into place (nor the file found there kept): that file stays
  FolderNotMade,  // a folder on the way could not be made
  InTheWay,       // a folder stands where the file goes
};

struct RestoreFailure {
  RestoreFailureKind kind = RestoreFailureKind::NotRestored;
  std::string path;    // the file restored (or the folder that could not be made)
  uint32_t error = 0;  // the system's error code, 0 when there is none
};

struct RestoreReport {
  int64_t started = 0, finished = 0;  // seconds since 1970 (UTC)
  size_t planned = 0;
  size_t restored = 0;   // copied into place
  size_t unchanged = 0;  // the file there was that version already
  size_t kept = 0;       // files found in the way and kept as versions first
  bool cancelled = false;
  std::vector<RestoreFailure> failures;
};

class RestoreProgress {
 public:
  virtual ~RestoreProgress() = default;
  // Before each file: how many are done, of how many, and the one that comes now.
  virtual void Step(size_t done, size_t total, const std::string& path) = 0;
  // Asked before each file: true ends the restore there.
  virtual bool Cancelled() = 0;
};

RestoreReport RunRestore(BackupFileSystem& fs, const std::vector<RestoreStep>& steps,
                         RestoreProgress& progress);

// "report.docx" -> "report (2).docx" for n = 2.
std::string NumberedName(std::string_view name, int n);

// The log lines of a restore: one for the whole, one per failure (at most kMaxFailureLines).
std::vector<std::string> RestoreLogLines(const RestoreReport& report, std::string_view startedText,
                                         const std::function<std::string(uint32_t)>& errorText);
// What a finished restore tells the user: "3 files restored." and what failed.
std::string RestoreSummary(const RestoreReport& report);

}  // namespace tv
