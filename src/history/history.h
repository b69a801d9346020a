#pragma once
// The history of passes and restores the program keeps, so that what it tells about the backup
// (the tip, the icon, the overdue warning, the Backup history window) holds across restarts.
//
// One record per pass or restore, one line per record in a file of the user's own
// (%LOCALAPPDATA%\Marrowick\Tessvale\Backup history.txt, history_file_win.h). A line is
// "<checksum> v1<TAB>key=value<TAB>key=value..." in UTF-8, the checksum (16 hex digits, FNV-1a
// 64) taken over everything after the blank. Records are only ever appended, one write each; a
// line whose checksum does not match (a write cut short by a kill, a damaged disk) is skipped
// when read, so the file stays readable whatever happens to the process. Trimming to the last
// kHistoryMaxRecords records within kHistoryMaxAge writes a new file and renames it over the old.
// Unknown keys are passed over when read, so later versions can add fields.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/pass/pass_report.h"
#include "settings/backup_mode.h"

namespace tv {

// A verification reads the backup back: it is no pass, and says nothing of what was backed up.
enum class HistoryKind { Pass, Restore, Verify };

// How a pass or a restore ended.
enum class HistoryOutcome {
  Complete,      // everything it set out to do was done
  WithFailures,  // it ran to its end, but some files or folders were not backed up (restored)
  Stopped,       // it ended early: the program was closed, the session ended, the backup
                 // folder was lost midway, a restore was cancelled
  BackupFolderMissing,  // the backup folder was missing or unusable: nothing was backed up
};

// At most this many failures are kept in a record, as the log words them ("Could not copy: ...").
inline constexpr size_t kHistoryFailures = 5;

struct HistoryRecord {
  HistoryKind kind = HistoryKind::Pass;
  int64_t started = 0;                  // seconds since 1970 (UTC)
  int64_t finished = 0;                 // seconds since 1970 (UTC)
  BackupMode mode = BackupMode::Quick;  // the mode the program ran in
  PassCause cause = PassCause::Other;   // what asked for it (a restore: the user)
  bool full = true;  // a pass over every listed folder; false for the folders where changes were
  std::string backupFolder;
  int64_t folders = 0;
  int64_t filesSeen = 0;    // a restore: the files it set out to restore
  int64_t filesCopied = 0;  // a restore: the files restored
  int64_t leftOut = 0;
  int64_t failures = 0;
  int64_t versionsKept = 0;     // older copies kept as versions by this pass
  int64_t versionsRemoved = 0;  // older versions thinned out or removed for room
  HistoryOutcome outcome = HistoryOutcome::Complete;
  std::string stopReason;  // Stopped: why, in words ("the program was closed")
  // Everything listed was backed up by its end: a complete full pass, or a complete pass of
  // changes while the monitor had backed up every listed folder and every change before it.
  bool backupComplete = false;
  std::vector<std::string> firstFailures;  // at most kHistoryFailures log lines

  bool operator==(const HistoryRecord&) const = default;
};

// The words of the stored fields, also for the history window ("logon", "back up now").
std::string_view CauseWord(PassCause cause);
std::string_view OutcomeWord(HistoryOutcome outcome);

// One record as a stored line, its checksum first and its line break last.
std::string EncodeRecord(const HistoryRecord& record);
// A stored line (without its line break); nothing when its checksum or its form is wrong.
std::optional<HistoryRecord> DecodeRecord(std::string_view line);
// Every whole record of a file's text, oldest first; damaged and cut-short lines are skipped.
std::vector<HistoryRecord> DecodeHistory(std::string_view text);

// What is kept: the last 1,000 records, none that ended more than a year ago.
inline constexpr size_t kHistoryMaxRecords = 1000;
inline constexpr int64_t kHistoryMaxAge = 365 * 86400;
// Trimming rewrites the file: it waits until this many records more than kept have gathered.
inline constexpr size_t kHistoryTrimSlack = 100;

// The records to keep of records (oldest first) at now.
std::vector<HistoryRecord> TrimmedHistory(std::vector<HistoryRecord> records, int64_t now);

// Where the records are kept. The Windows file (history_file_win.h) holds a lock among the
// program's processes around each call.
class HistoryFile {
 public:
  virtual ~HistoryFile() = default;
  // The whole text; empty when there is no file yet, nothing when it cannot be read.
  virtual std::optional<std::string> ReadAll() = 0;
  // Adds text at the end in one write; a line cut short before it is ended first.
  virtual bool Append(std::string_view text) = 0;
  // Replaces the text with rewrite(current text), written beside and renamed over the file.
  virtual bool Rewrite(const std::function<std::string(std::string_view current)>& rewrite) = 0;
};

// The program's history: read, added to and trimmed through a HistoryFile. Never throws and never
// holds a pass up: a history that cannot be written is passed over, as the log is.
class History {
 public:
  // clock: seconds since 1970 (UTC), for trimming.
  History(HistoryFile& file, std::function<int64_t()> clock);

  // Every whole record, oldest first (read again from the file each time).
  std::vector<HistoryRecord> Read();
  // Appends one record; trims the file when it holds kHistoryTrimSlack records more than kept,
  // or a record more than kHistoryMaxAge old.
  bool Add(const HistoryRecord& record);

 private:
  void Trim();

  HistoryFile& file_;
  std::function<int64_t()> clock_;
  std::optional<size_t> count_;  // records in the file, as far as this process knows
  int64_t oldest_ = 0;           // when the oldest of them ended
};

}  // namespace tv
