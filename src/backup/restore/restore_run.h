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
#include "backup/restore/restore_contents.h"
#include "backup/restore/restore_index.h"

namespace tv {

// What to do where a file at the original place differs from every version the backup holds (an
// edit not backed up yet).
enum class ConflictChoice {
  Replace,   // keep that file as a version in the backup first, then restore over it
  KeepBoth,  // leave it, and restore beside it under the next free numbered name
  Skip,      // leave it, and restore nothing there
};

struct RestoreStep {
  std::string from;  // the stored version
  std::string to;    // the file it becomes
  FileStamp stamp;   // the version's, as the list read it: a stored file that differs is refused
  // Back at the original place: the versions folder where a different file found at `to` is
  // kept first, and the stamps of what the backup already holds of that file (a file there with
  // one of them is safe already). Empty when restoring elsewhere: a different file found there
  // stays, and the version takes a free name beside it ("report (2).docx").
  std::string keepFolder;
  std::vector<FileStamp> held;
  // The stored files of versions the list knew by name alone (no size): what they hold is
  // looked at there, as it is for the version restored.
  std::vector<std::string> heldStored = {};
  ConflictChoice onConflict = ConflictChoice::Replace;
  // False when the list knew the version by its name alone (its time to the second, no size):
  // the stored file is then checked to the second, and its listed stamp used from there on.
  bool exact = true;
};

// Whether a stored file is still the version the list read (step.stamp, step.exact): the same
// stamp, or, for a version known by its name alone, the same second.
bool StillAsListed(const FileStamp& stored, const FileStamp& listed, bool exact);

// Each file of a folder's tree, as it was at `when` (ticks since 1601, UTC): the newest version
// of each at or before that time; files that did not exist then are left out. Without `when`:
// each file's newest version. With `elsewhere`, the folder goes into that folder under its own
// name, instead of back to its original place.
std::vector<RestoreStep> PlanFolderRestore(const RestoreIndex& index, IndexId folder,
                                           std::optional<int64_t> when,
                                           const std::string* elsewhere = nullptr);
// The version of a file as it was at `when`: its newest at or before that time (the current copy
// counts from its own time); its newest without a time; none when the file did not exist then.
const StoredVersion* VersionAsOf(const std::vector<StoredVersion>& versions,
                                 std::optional<int64_t> when);
// One version of one file, back to its place or into `elsewhere`.
RestoreStep PlanFileRestore(const RestoreIndex& index, IndexId file, const StoredVersion& version,
                            const std::string* elsewhere = nullptr);

enum class RestoreFailureKind {
  NotRestored,     // not copied into place (nor the file found there kept): that file stays
  FolderNotMade,   // a folder on the way could not be made
  InTheWay,        // a folder stands where the file goes
  Changed,         // the stored version is no longer what the list read: nothing was copied
  Damaged,         // the version read does not hold what was backed up: that file stays
  DamagedWritten,  // the same, written all the same under its "(damaged)" name (path)
};

struct RestoreFailure {
  RestoreFailureKind kind = RestoreFailureKind::NotRestored;
  std::string path;      // the file restored (or the folder that could not be made)
  uint32_t error = 0;    // the system's error code, 0 when there is none
  std::string restored;  // DamagedWritten: the file the version was restored as (path: written)
};

struct RestoreReport {
  int64_t started = 0, finished = 0;  // seconds since 1970 (UTC)
  size_t planned = 0;
  size_t restored = 0;   // copied into place
  size_t unchanged = 0;  // the file there was that version already
  size_t kept = 0;       // files found in the way and kept as versions first
  size_t skipped = 0;    // left alone as asked: a file there the backup does not hold
  bool cancelled = false;
  // Where the restored files went: the first one's original path and the file written (a
  // numbered name when kept beside another), and the folder holding all of them.
  std::string firstRestored, firstWritten, writtenFolder;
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

// With contents, each version whose content was recorded is checked as it is read: one that
// differs never takes the place of a file; elsewhere it is written under its "(damaged)" name.
RestoreReport RunRestore(BackupFileSystem& fs, const std::vector<RestoreStep>& steps,
                         RestoreProgress& progress, RestoreContents* contents = nullptr);

// What a look at the places a restore writes to finds before it starts, without changing anything.
struct RestoreCheck {
  std::vector<size_t> changed;    // steps whose stored version is no longer as the list read it
  std::vector<size_t> conflicts;  // steps whose file there differs from every version held
  std::vector<FileStamp> found;   // for each conflict, the file found there
};
RestoreCheck CheckRestore(BackupFileSystem& fs, const std::vector<RestoreStep>& steps);

// The questions about conflicts, one after another; an answer "for all" answers the rest.
class ConflictQuestions {
 public:
  explicit ConflictQuestions(std::vector<size_t> conflicts) : conflicts_(std::move(conflicts)) {}
  // The step to ask about next; none once every one is answered.
  std::optional<size_t> Next() const;
  // How many are left to ask about, the next one included.
  size_t Left() const { return conflicts_.size() - answered_; }
  void Answer(ConflictChoice choice, bool forAll);
  // The steps with the answers given.
  void ApplyTo(std::vector<RestoreStep>& steps) const;

 private:
  std::vector<size_t> conflicts_;
  std::vector<ConflictChoice> answers_;
  size_t answered_ = 0;
};

// What the question about one conflict says: the file there, what it is, and what each choice does.
std::string ConflictQuestion(const RestoreStep& step, std::string_view foundText);

// "report.docx" -> "report (2).docx" for n = 2.
std::string NumberedName(std::string_view name, int n);
// "report.docx" -> "report (damaged).docx": a version that does not hold what was backed up.
std::string DamagedName(std::string_view name);
// Told of such a version, after its name.
inline constexpr std::string_view kDamagedText = "is damaged in the backup";

// The log lines of a restore: one for the whole, one per failure (at most kMaxFailureLines).
std::vector<std::string> RestoreLogLines(const RestoreReport& report, std::string_view startedText,
                                         const std::function<std::string(uint32_t)>& errorText);
// What a finished restore tells the user: where the files went ("Restored report.docx (as of
// 2026-12-12 16:30:00) to C:\Docs\report.docx."; asOf: the version's time as shown, for a
// single file) and what failed.
std::string RestoreSummary(const RestoreReport& report, std::string_view asOf = "");
// Told when a restore was refused because the backup changed since its list was read.
inline constexpr std::string_view kChangedText = "This version has changed since the list was read";

// What Restore folder asks before it starts: "Restore C:\Docs as last backed up? 3 files go back
// to their places. ...". moment: "as last backed up", "as it was at ...".
std::string FolderRestoreQuestion(std::string_view path, std::string_view moment, size_t files);

}  // namespace tv
