/*
 * Tests how the reports of a backup pass, a restore and a verification become history records.
 * Each converter takes its report, the backup mode and an error-text function, maps the report's
 * ending to one outcome, copies its counts into the record's shared fields, and turns failures
 * into log sentences, keeping only the first kHistoryFailures. Verification records carry their
 * own kind, so StandingOf does not take them for a pass.
 */
#include "history/pass_history.h"

#include <gtest/gtest.h>

#include "history/backup_state.h"

namespace tv {
namespace {

// Gives a message for error 5 only, enough to check that the code and its message both appear in a
// failure sentence.
std::string ErrorText(uint32_t error) { return error == 5 ? "Access is denied." : ""; }

TEST(PassHistoryTest, EachWayAPassEndsHasItsOutcome) {
  struct Case {
    const char* name;
    std::vector<PassFailure> failures;
    bool stopped;
    bool complete;  // as the runner judged it
    HistoryOutcome outcome;
    const char* stopReason;
    bool backupComplete;
  };
  // Outcome and backupComplete are separate: a clean pass of changes is Complete yet keeps
  // backupComplete false when the runner judged the backup incomplete. A folder lost midway is
  // Stopped with a reason though stopped is false, and a missing folder or a relative path both
  // give BackupFolderMissing.
  const Case cases[] = {
      {"clean", {}, false, true, HistoryOutcome::Complete, "", true},
      {"clean pass of changes with nothing complete before",
       {},
       false,
       false,
       HistoryOutcome::Complete,
       "",
       false},
      {"a failure",
       {{FailureKind::CopyFailed, "C:\\Docs\\a.txt", 5}},
       false,
       false,
       HistoryOutcome::WithFailures,
       "",
       false},
      {"stopped by Exit",
       {},
       true,
       false,
       HistoryOutcome::Stopped,
       "the program was closed",
       false},
      {"backup folder lost midway",
       {{FailureKind::BackupFolderUnreachable, "F:\\Backup", 21}},
       false,
       false,
       HistoryOutcome::Stopped,
       "the backup folder could no longer be reached",
       false},
      {"backup folder missing",
       {{FailureKind::BackupFolderMissing, "F:\\Backup", 3}},
       false,
       false,
       HistoryOutcome::BackupFolderMissing,
       "",
       false},
      {"backup folder not a full path",
       {{FailureKind::BackupFolderNotFullPath, "bk", 0}},
       false,
       false,
       HistoryOutcome::BackupFolderMissing,
       "",
       false},
  };
  for (const Case& c : cases) {
    PassReport report;
    report.started = 100;
    report.finished = 130;
    report.backUpPath = "F:\\Backup";
    report.failures = c.failures;
    report.stopped = c.stopped;
    report.stopReason = c.stopped ? StopReason::ProgramClosed : StopReason::None;
    report.backupComplete = c.complete;
    HistoryRecord r = PassHistoryRecord(report, BackupMode::Immediately, ErrorText);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.stopReason, c.stopReason) << c.name;
    EXPECT_EQ(r.backupComplete, c.backupComplete) << c.name;
    // The failure count is the number of failures in the report, however many sentences are kept.
    EXPECT_EQ(r.failures, static_cast<int64_t>(c.failures.size())) << c.name;
  }
}

TEST(PassHistoryTest, KeepsTheCountsAndTheFirstFailuresInTheLogsWords) {
  PassReport report;
  report.started = 100;
  report.finished = 130;
  report.full = false;
  report.cause = PassCause::Change;
  report.folders = 3;
  report.filesSeen = 40;
  report.filesCopied = 4;
  report.leftOut = 2;
  report.versionsKept = 1;
  report.versionsRemoved = 9;
  // Eight failures against a cap of kHistoryFailures: the count keeps all eight while the list is
  // cut.
  for (int i = 0; i < 8; ++i)
    report.failures.push_back({FailureKind::CopyFailed, "C:\\Docs\\" + std::to_string(i), 5});
  HistoryRecord r = PassHistoryRecord(report, BackupMode::Schedule, ErrorText);
  EXPECT_EQ(r.mode, BackupMode::Schedule);
  EXPECT_EQ(r.cause, PassCause::Change);
  EXPECT_FALSE(r.full);
  EXPECT_EQ(r.folders, 3);
  EXPECT_EQ(r.filesSeen, 40);
  EXPECT_EQ(r.filesCopied, 4);
  EXPECT_EQ(r.leftOut, 2);
  EXPECT_EQ(r.versionsKept, 1);
  EXPECT_EQ(r.versionsRemoved, 9);
  EXPECT_EQ(r.failures, 8);
  ASSERT_EQ(r.firstFailures.size(), kHistoryFailures);
  // The sentence joins the kind of failure, the path, the error code and the text from ErrorText.
  EXPECT_EQ(r.firstFailures[0], "Could not copy: C:\\Docs\\0 (error 5: Access is denied.)");
}

TEST(PassHistoryTest, ARestoreKeepsWhatItRestoredAndHowItEnded) {
  RestoreReport report;
  report.started = 10;
  report.finished = 12;
  report.planned = 5;
  report.restored = 3;
  report.cancelled = true;
  report.failures = {{RestoreFailureKind::NotRestored, "C:\\Docs\\a.txt", 5, {}}};
  HistoryRecord r = RestoreHistoryRecord(report, "F:\\Backup", BackupMode::Quick, ErrorText);
  EXPECT_EQ(r.kind, HistoryKind::Restore);
  EXPECT_EQ(r.outcome, HistoryOutcome::Stopped);
  // A restore reuses the pass fields: planned goes to filesSeen and restored to filesCopied.
  EXPECT_EQ(r.filesSeen, 5);
  EXPECT_EQ(r.filesCopied, 3);
  ASSERT_EQ(r.firstFailures.size(), 1u);
  EXPECT_NE(r.firstFailures[0].find("C:\\Docs\\a.txt"), std::string::npos);
  // With the same failure but no cancel the outcome is WithFailures, so a cancel outranks
  // failures.
  report.cancelled = false;
  EXPECT_EQ(RestoreHistoryRecord(report, "F:\\Backup", BackupMode::Quick, ErrorText).outcome,
            HistoryOutcome::WithFailures);
}

// A verification has its own kind of record: its findings are its failures, and it is never
// taken for a pass.
TEST(PassHistoryTest, AVerificationIsRecordedAsItsOwnKind) {
  VerifyReport report;
  report.started = 10;
  report.finished = 12;
  report.backupFolder = "B:\\bk";
  report.copiesChecked = 5;
  // This Damaged finding, with its last field false, becomes the cannot-be-repaired sentence
  // checked below.
  report.findings = {{CopyVerdict::Damaged, "B:\\bk\\C\\a.txt", 0, false}};
  HistoryRecord r = VerifyHistoryRecord(report, BackupMode::Schedule, ErrorText);
  EXPECT_EQ(r.kind, HistoryKind::Verify);
  EXPECT_EQ(r.outcome, HistoryOutcome::WithFailures);
  EXPECT_EQ(r.filesSeen, 5);
  EXPECT_EQ(r.failures, 1);
  EXPECT_EQ(r.firstFailures,
            std::vector<std::string>{"Damaged, cannot be repaired: B:\\bk\\C\\a.txt"});
  // The Verify kind survives an encode and decode round trip.
  EXPECT_EQ(DecodeRecord(EncodeRecord(r).substr(0, EncodeRecord(r).size() - 1)), r);
  EXPECT_FALSE(StandingOf({r}).lastPass);
  report.findings.clear();
  EXPECT_EQ(VerifyHistoryRecord(report, BackupMode::Schedule, ErrorText).outcome,
            HistoryOutcome::Complete);
  // Set after the findings were cleared, so the missing folder alone decides the outcome.
  report.backupFolderMissing = true;
  EXPECT_EQ(VerifyHistoryRecord(report, BackupMode::Schedule, ErrorText).outcome,
            HistoryOutcome::BackupFolderMissing);
}

// A slice of the rolling check is a verification after a pass; a cancelled one says so.
TEST(PassHistoryTest, ASliceAndACancelledVerificationSayWhatTheyWere) {
  VerifyReport report;
  report.slice = true;
  report.copiesChecked = 3;
  report.findings = {{CopyVerdict::Repair, "B:\\bk\\C\\a.txt", 0, false}};
  HistoryRecord r = VerifyHistoryRecord(report, BackupMode::Schedule, ErrorText);
  // A slice records AfterPass as its cause, and a Repair finding still counts as a failure.
  EXPECT_EQ(r.cause, PassCause::AfterPass);
  EXPECT_EQ(r.outcome, HistoryOutcome::WithFailures);
  EXPECT_EQ(DecodeRecord(EncodeRecord(r).substr(0, EncodeRecord(r).size() - 1)), r);
  VerifyReport cancelled;
  // Both flags are set; the record reports Stopped with the cancellation reason, and a non-slice
  // gets Other as its cause.
  cancelled.stopped = cancelled.cancelled = true;
  r = VerifyHistoryRecord(cancelled, BackupMode::Schedule, ErrorText);
  EXPECT_EQ(r.cause, PassCause::Other);
  EXPECT_EQ(r.outcome, HistoryOutcome::Stopped);
  EXPECT_EQ(r.stopReason, "the verification was cancelled");
}

}  // namespace
}  // namespace tv
