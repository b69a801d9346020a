#pragma once
// What one backup pass did: its counts and every step that failed, so the user can be told.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tv {

enum class FailureKind {
  CopyFailed,               // the copy could not be written (disk full, access denied, ...)
  SourceInUse,              // the source could not be opened for reading
  SourceChanged,            // the source changed while it was copied; left for the next pass
  ReadOnlyCopyKept,         // an older backup copy is read-only and was left as it is
  BackupFolderMissing,      // the backup folder is missing, unusable or unreachable
  LinkSkipped,              // a link inside the backup tree: that folder's copies are not written
  CaseClash,                // a second name that differs only in case from one already backed up
  FolderNotListed,          // a source folder that could not be listed
  FolderNotMade,            // a backup folder level that could not be made
  NotFullPath,              // a listed folder that is not a full path ("Docs", "C:", "C:Docs")
  TooLarge,                 // larger than the backup drive's file system holds
  NameNotHeld,              // a name the backup drive's file system cannot hold
  BackupFolderUnreachable,  // the backup folder went away during the pass; the rest was left
  BackupFolderNotFullPath,  // the backup folder is not a full path ("C:", "bk", "C:bk")
  BackupFolderForeign,      // the folder there is not this backup's (another id, or none)
  // A copy cut short while it was written whose source is gone: never left as the current copy.
  CutShortPutBack,      // its last good version is the backup copy again
  CutShortKeptDamaged,  // no good version: it is kept only as a damaged older version
};

// The backup folder itself failed: missing, not a full path, or gone during the pass.
inline bool IsBackupFolderFailure(FailureKind kind) {
  return kind == FailureKind::BackupFolderMissing || kind == FailureKind::BackupFolderUnreachable ||
         kind == FailureKind::BackupFolderNotFullPath || kind == FailureKind::BackupFolderForeign;
}

struct PassFailure {
  FailureKind kind = FailureKind::CopyFailed;
  // The source path (a listed folder as stored for NotFullPath); the backup-side folder for
  // LinkSkipped and FolderNotMade, the backup folder for BackupFolderMissing.
  std::string path;
  uint32_t error = 0;  // the system's error code, 0 when there is none
};

// The backup folder as the pass found it, when that differs from the settings it started with:
// found on another drive, given its id, or its volume's label changed. The settings take it.
struct BackupFolderFound {
  std::string path;
  std::string id;
  uint32_t serial = 0;
  std::string label;
};

// What one pass found and replaced in the tree of one folder it started from.
struct TargetTally {
  std::string folder;
  int filesSeen = 0;
  int filesReplaced = 0;  // backup copies replaced by a newer (or older) version of their source
};

// Many files of one folder replaced by one pass: what ransomware or a runaway program does.
struct MassChange {
  std::string folder;
  int files = 0;
  bool operator==(const MassChange&) const = default;
};

// What asked for a pass, as the history tells it.
enum class PassCause {
  Other,
  Logon,             // the logon start (/b), or another start asking the monitor for its pass
  Schedule,          // the schedule's period was over
  Change,            // changes seen in the listed folders
  BackUpNow,         // the user's Back up now
  MonitorStart,      // the monitor started: every listed folder once
  SettingsChanged,   // saved settings changed what is backed up, or where to
  Resume,            // Resume after Pause
  BackupFolderBack,  // the backup folder a pass missed is there again
  AfterPass,         // a verification: the rolling check's slice after a pass
};

// Why a pass ended before its end.
enum class StopReason {
  None,
  ProgramClosed,  // Exit, or another process told the program to end
  SessionEnded,   // the user logged off or the system shut down
};

struct PassReport {
  int64_t started = 0;   // seconds since 1970 (UTC) when the pass began
  int64_t finished = 0;  // and ended
  int folders = 0;       // folders mirrored
  int filesSeen = 0;
  int filesCopied = 0;
  int leftOut = 0;       // files and folders left out by the user's choices (no failure)
  bool stopped = false;  // ended early on request (the session is ending)
  StopReason stopReason = StopReason::None;  // why, when stopped on request
  // What the pass was asked for, set by whoever ran it: every listed folder, or some of them.
  bool full = true;
  PassCause cause = PassCause::Other;
  std::string backUpPath;   // the backup folder it backed up into
  int versionsKept = 0;     // replaced copies kept as older versions
  int versionsRemoved = 0;  // older versions thinned out or removed for room after the pass
  std::vector<std::string> listedFolders;  // the folder list as the pass read it
  // Everything listed was backed up by the pass's end (BackupCompleteness): set by the runner.
  bool backupComplete = false;
  std::vector<TargetTally> targets;      // in the order the pass took them
  std::optional<MassChange> massChange;  // set only while replaced copies are kept as versions
  std::vector<std::string> notes;        // more lines for the log: a drive that keeps no times,
                                         // what the upkeep removed
  std::vector<PassFailure> failures;
  std::optional<BackupFolderFound> backupFolder;
  // Work other than a backup pass (a restore) that wrote its own log lines: the runner adds none.
  bool loggedByJob = false;

  bool Clean() const { return failures.empty(); }
};

// The report's first failure of the backup folder itself; none when the pass reached it. Such a
// pass could back nothing up.
inline const PassFailure* BackupFolderFailure(const PassReport& report) {
  for (const auto& failure : report.failures)
    if (IsBackupFolderFailure(failure.kind)) return &failure;
  return nullptr;
}

// The pass missed the backup folder because it was not there (a drive unplugged, a share
// switched off): the one backup folder failure that mends itself once the folder is back. A
// folder that is not a full path or not this backup's stays so until the user acts.
inline bool BackupFolderMissed(const PassReport& report) {
  const PassFailure* failure = BackupFolderFailure(report);
  return failure && (failure->kind == FailureKind::BackupFolderMissing ||
                     failure->kind == FailureKind::BackupFolderUnreachable);
}

}  // namespace tv
