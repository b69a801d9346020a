/*
 * Turns the finished reports of passes, restores and verifications into HistoryRecords, with one
 * builder per kind of report, each starting from the same base of kind, times and mode. Each
 * builder chooses the outcome in a fixed order of precedence. Each keeps at most kHistoryFailures
 * failure lines, worded as the log words them.
 */
#include "history/pass_history.h"

#include <algorithm>

namespace tv {

namespace {

// Nothing could be backed up there: the folder was not there, not a full path, or another
// backup's.
bool BackupFolderUnusable(FailureKind kind) {
  // An unreachable backup folder is excluded here, so in PassOutcome its failures lead to Stopped
  // or WithFailures rather than BackupFolderMissing.
  return IsBackupFolderFailure(kind) && kind != FailureKind::BackupFolderUnreachable;
}

HistoryRecord NewRecord(HistoryKind kind, int64_t started, int64_t finished, BackupMode mode) {
  HistoryRecord r;
  r.kind = kind;
  r.started = started;
  r.finished = finished;
  r.mode = mode;
  return r;
}

// A job's log lines after its summary line are its failures, as the log tells them.
void KeepFirstFailures(const std::vector<std::string>& logLines, HistoryRecord& r) {
  for (size_t i = 1; i < logLines.size() && r.firstFailures.size() < kHistoryFailures; ++i)
    r.firstFailures.push_back(logLines[i]);
}

}  // namespace

// An unusable backup folder takes precedence over a stop, and a stop over failures, so a pass that
// stopped after finding its folder unusable is recorded as BackupFolderMissing.
HistoryOutcome PassOutcome(const PassReport& report) {
  if (std::any_of(report.failures.begin(), report.failures.end(),
                  [](const PassFailure& f) { return BackupFolderUnusable(f.kind); }))
    return HistoryOutcome::BackupFolderMissing;
  if (!StopReasonText(report).empty()) return HistoryOutcome::Stopped;
  return report.Clean() ? HistoryOutcome::Complete : HistoryOutcome::WithFailures;
}

HistoryRecord PassHistoryRecord(const PassReport& report, BackupMode mode,
                                const ErrorTextFunction& errorText) {
  HistoryRecord r = NewRecord(HistoryKind::Pass, report.started, report.finished, mode);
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
  // backupComplete is kept only for a Complete outcome, so a report flag left true on a pass that
  // stopped or failed does not mark the backup complete.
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
  HistoryRecord r = NewRecord(HistoryKind::Restore, report.started, report.finished, mode);
  r.full = false;
  r.backupFolder = backupFolder;
  r.filesSeen = static_cast<int64_t>(report.planned);
  r.filesCopied = static_cast<int64_t>(report.restored);
  r.failures = static_cast<int64_t>(report.failures.size());
  // A cancelled restore is Stopped even when some files failed; otherwise any failure makes it
  // WithFailures.
  r.outcome = report.cancelled          ? HistoryOutcome::Stopped
              : report.failures.empty() ? HistoryOutcome::Complete
                                        : HistoryOutcome::WithFailures;
  if (report.cancelled) r.stopReason = "the restore was cancelled";
  // The failures are taken from the restore's own log lines, so the history words them exactly as
  // the log does.
  KeepFirstFailures(RestoreLogLines(report, "", errorText), r);
  return r;
}

HistoryRecord VerifyHistoryRecord(const VerifyReport& report, BackupMode mode,
                                  const ErrorTextFunction& errorText) {
  HistoryRecord r = NewRecord(HistoryKind::Verify, report.started, report.finished, mode);
  // Only a verification of a slice is marked as following a pass; every other verification keeps
  // Other.
  r.cause = report.slice ? PassCause::AfterPass : PassCause::Other;
  r.full = report.compareContents;  // the sources compared too
  r.backupFolder = report.backupFolder;
  // Copies and versions checked are counted together, so 120 copies and 30 versions give 150;
  // filesCopied stays 0.
  r.filesSeen = report.copiesChecked + report.versionsChecked;
  r.failures = static_cast<int64_t>(report.findings.size());
  // A missing backup folder takes precedence over a stop, and a stop over damage found.
  r.outcome = report.backupFolderMissing ? HistoryOutcome::BackupFolderMissing
              : report.stopped           ? HistoryOutcome::Stopped
              : report.DamageFound()     ? HistoryOutcome::WithFailures
                                         : HistoryOutcome::Complete;
  // cancelled only chooses the wording, and it is looked at only when stopped is set.
  if (report.stopped)
    r.stopReason =
        report.cancelled ? "the verification was cancelled" : "the verification was stopped";
  KeepFirstFailures(VerifyLogLines(report, "", errorText), r);
  return r;
}

}  // namespace tv
