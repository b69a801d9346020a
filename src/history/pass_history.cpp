#include "history/pass_history.h"

#include <algorithm>

namespace tv {

namespace {

// Nothing could be backed up there: the folder was not there, not a full path, or another
// backup's.
bool BackupFolderUnusable(FailureKind kind) {
  return IsBackupFolderFailure(kind) && kind != FailureKind::BackupFolderUnreachable;
}

}  // namespace

HistoryOutcome PassOutcome(const PassReport& report) {
  if (std::any_of(report.failures.begin(), report.failures.end(),
                  [](const PassFailure& f) { return BackupFolderUnusable(f.kind); }))
    return HistoryOutcome::BackupFolderMissing;
  if (!StopReasonText(report).empty()) return HistoryOutcome::Stopped;
  return report.Clean() ? HistoryOutcome::Complete : HistoryOutcome::WithFailures;
}

HistoryRecord PassHistoryRecord(const PassReport& report, BackupMode mode,
                                const ErrorTextFunction& errorText) {
  HistoryRecord r;
  r.kind = HistoryKind::Pass;
  r.started = report.started;
  r.finished = report.finished;
  r.mode = mode;
  r.cause = report.cause;
  r.full = report.full;
  r.backupFolder = report.backUpPath;
  r.folders = report.folders;
  r.filesSeen = report.filesSeen;
  r.filesCopied = report.filesCopied;
  r.leftOut = report.leftOut;
  r.failures = static_cast<int64_t>(report.failures.size());
  r.versionsKept = report.versionsKept;
  r.versionsRemoved = report.versionsRemoved;
  r.outcome = PassOutcome(report);
  if (r.outcome == HistoryOutcome::Stopped) r.stopReason = StopReasonText(report);
  r.backupComplete = report.backupComplete && r.outcome == HistoryOutcome::Complete;
  size_t shown = std::min(report.failures.size(), kHistoryFailures);
  for (size_t i = 0; i < shown; ++i) {
    const PassFailure& failure = report.failures[i];
    r.firstFailures.push_back(
        FailureLine(failure, failure.error && errorText ? errorText(failure.error) : ""));
  }
  return r;
}

HistoryRecord RestoreHistoryRecord(const RestoreReport& report, const std::string& backupFolder,
                                   BackupMode mode, const ErrorTextFunction& errorText) {
  HistoryRecord r;
  r.kind = HistoryKind::Restore;
  r.started = report.started;
  r.finished = report.finished;
  r.mode = mode;
  r.full = false;
  r.backupFolder = backupFolder;
  r.filesSeen = static_cast<int64_t>(report.planned);
  r.filesCopied = static_cast<int64_t>(report.restored);
  r.failures = static_cast<int64_t>(report.failures.size());
  r.outcome = report.cancelled          ? HistoryOutcome::Stopped
              : report.failures.empty() ? HistoryOutcome::Complete
                                        : HistoryOutcome::WithFailures;
  if (report.cancelled) r.stopReason = "the restore was cancelled";
  std::vector<std::string> lines = RestoreLogLines(report, "", errorText);
  for (size_t i = 1; i < lines.size() && r.firstFailures.size() < kHistoryFailures; ++i)
    r.firstFailures.push_back(lines[i]);
  return r;
}

HistoryRecord VerifyHistoryRecord(const VerifyReport& report, BackupMode mode,
                                  const ErrorTextFunction& errorText) {
  HistoryRecord r;
  r.kind = HistoryKind::Verify;
  r.started = report.started;
  r.finished = report.finished;
  r.mode = mode;
  r.cause = PassCause::Other;
  r.full = report.compareContents;  // the sources compared too
  r.backupFolder = report.backupFolder;
  r.filesSeen = report.copiesChecked + report.versionsChecked;
  r.failures = static_cast<int64_t>(report.findings.size());
  r.outcome = report.backupFolderMissing ? HistoryOutcome::BackupFolderMissing
              : report.stopped           ? HistoryOutcome::Stopped
              : report.DamageFound()     ? HistoryOutcome::WithFailures
                                         : HistoryOutcome::Complete;
  if (report.stopped) r.stopReason = "the verification was stopped";
  std::vector<std::string> lines = VerifyLogLines(report, "", errorText);
  for (size_t i = 1; i < lines.size() && r.firstFailures.size() < kHistoryFailures; ++i)
    r.firstFailures.push_back(lines[i]);
  return r;
}

}  // namespace tv
