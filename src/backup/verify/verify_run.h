#pragma once
// A verification: every copy and every version in the backup folder read back and compared with
// what it held when it was made (the copy record's contents, the versions records' hashes), each
// finding acted on by the rules of verify_decision.h. It reaches files only through VerifyFiles.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/file_system.h"
#include "backup/medium/copy_record.h"
#include "backup/medium/medium_times.h"
#include "backup/progress_sink.h"
#include "backup/verify/content_hash.h"
#include "backup/verify/verify_decision.h"

namespace tv {

class VerifyFiles {
 public:
  virtual ~VerifyFiles() = default;
  virtual uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
  // Reads the whole file; none with error set when it could not (or stop said so midway). bytes
  // counts what was read, for the speed told.
  virtual std::optional<ContentHash> ReadContent(const std::string& path,
                                                 const std::function<bool()>& stop, uint32_t& error,
                                                 uint64_t& bytes) = 0;
  // A source's stamp; none when it is not there.
  virtual std::optional<FileStamp> Stamp(const std::string& path) = 0;
  // A small text file (a versions record); none when there is none.
  virtual std::optional<std::string> ReadText(const std::string& path) = 0;
  // Copies source over target as a pass copies (versionFolder empty: the copy replaced is not
  // kept), content receiving what the new copy holds.
  virtual FsResult CopyAgain(const std::string& source, const std::string& target,
                             const std::string& versionFolder,
                             const std::optional<ContentHash>& replaced,
                             std::optional<ContentHash>& content) = 0;
};

struct VerifyFinding {
  CopyVerdict verdict = CopyVerdict::Intact;
  std::string path;     // the copy or version in the backup
  uint32_t error = 0;   // why it could not be read, or copied again
  bool failed = false;  // the copy again (Repair, BackUpAgain) failed
};

struct VerifyReport {
  int64_t started = 0;  // seconds since 1970 (UTC)
  int64_t finished = 0;
  std::string backupFolder;
  bool compareContents = false;
  bool backupFolderMissing = false;
  bool stopped = false;
  bool cancelled = false;  // stopped by the user's Cancel
  bool slice = false;      // a slice of the rolling check
  int64_t copiesChecked = 0;
  int64_t versionsChecked = 0;
  int64_t sourcesCompared = 0;
  int64_t hashesRecorded = 0;
  int64_t unchecked = 0;  // nothing to check them against
  size_t sliceDone = 0;   // of a slice: how many of its copies were gone through, in order
  uint64_t bytesRead = 0;
  double seconds = 0;                   // reading and checking, for the speed
  std::vector<VerifyFinding> findings;  // everything but Intact, RecordHash and Unchecked
  // Something was wrong: damaged, missing, repaired, changed under its stamp, unreadable.
  bool DamageFound() const { return !findings.empty(); }
};

struct VerifyRequest {
  std::string backupPath;
  bool compareContents = false;
  MediumTimes medium;
  // Seconds on a steady clock, for the speed told; the steady clock when empty.
  std::function<double()> clock;
  // A slice of the rolling check: only these copies (keys below the backup folder, case folded),
  // in order, none started after sliceSeconds; no versions. Every copy when none.
  const std::vector<std::string>* slice = nullptr;
  double sliceSeconds = 0;
  int64_t now = 0;  // ticks, UTC: when a copy made again here was made, for the record
};

// The source a copy was made from: "<backup>\C\Docs\a.txt" gives "C:\Docs\a.txt", a server's
// folder "\\server\...". None for what is no copy of a source (directly in the backup folder).
std::optional<std::string> SourceOfCopy(std::string_view backupPath, std::string_view copy);

// Verifies the backup folder, updating record (its contents, and the folders whose copies went
// missing, so that the next pass lists them and makes them again). Polls progress between files.
VerifyReport RunVerify(VerifyFiles& files, const VerifyRequest& request, CopyRecord& record,
                       ProgressSink& progress);

// The exit code of /verify: 0 every copy and version read and all good, 1 damage found (also
// when it stopped later), 2 backup folder missing, 3 stopped before its end (Cancel, Exit, the
// session's end) with nothing wrong in what it read.
int VerifyExitCode(const VerifyReport& report);

// The log's lines: a summary, then one per finding.
std::vector<std::string> VerifyLogLines(const VerifyReport& report, std::string_view startedText,
                                        const std::function<std::string(uint32_t)>& errorText);
// What the balloon tells: empty when all was good.
std::string VerifyNoticeText(const VerifyReport& report);
// What a verification asked for in a window says when all was good.
std::string VerifyAllGoodText(const VerifyReport& report);
// What a verification asked for from a menu tells in its one balloon or message, whatever its
// end: the folder missing, what it found, that it was cancelled or stopped, or that all was good.
std::string VerifyOutcomeText(const VerifyReport& report);

}  // namespace tv
