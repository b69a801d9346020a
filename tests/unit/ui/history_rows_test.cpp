/*
 * Tests the History window's text: the duration and outcome wording, rows of five cells ordered
 * newest first, the detail lines of one record, and the state line naming the last complete
 * backup. PlusTwoHours turns seconds into a clock two hours ahead of UTC, and At gives the seconds
 * for a time on that clock, so expected strings can be written as local times. Pass builds a
 * scheduled backup record that each test then edits.
 */
#include "ui/history_rows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tv {
namespace {

// A clock two hours ahead of UTC, the days counted from 2026-12-10 (a Thursday).
constexpr int64_t kDec10 = 1796860800;  // 2026-12-10 00:00:00 UTC
// Counts whole days from the base and never rolls the month, so it is correct only for local
// moments from December 10 to 31. For example, At(12, 14, 2) gives t = 2 * 86400 + 14 * 3600 +
// 120, which is day 12, 14:02:00.
ClockTime PlusTwoHours(int64_t unixSeconds) {
  int64_t t = unixSeconds + 7200 - kDec10;
  int64_t day = t / 86400, inDay = t % 86400;
  return {2026,
          12,
          static_cast<int>(10 + day),
          static_cast<int>(inDay / 3600),
          static_cast<int>(inDay % 3600 / 60),
          static_cast<int>(inDay % 60)};
}

// A moment given as the local clock shows it on day (of December 2026).
int64_t At(int day, int hour, int minute, int second = 0) {
  // Subtracts the two hours that PlusTwoHours adds back, so PlusTwoHours(At(d, h, m, s)) gives d,
  // h, m, s.
  return kDec10 + (day - 10) * 86400 + hour * 3600 + minute * 60 + second - 7200;
}

// backupComplete is true only when the outcome is Complete. Counts such as filesCopied and
// failures are left for each test to set.
HistoryRecord Pass(int64_t started, int64_t took, HistoryOutcome outcome) {
  HistoryRecord r;
  r.kind = HistoryKind::Pass;
  r.started = started;
  r.finished = started + took;
  r.mode = BackupMode::Schedule;
  r.cause = PassCause::Schedule;
  r.backupFolder = "F:\\Backup";
  r.folders = 12;
  r.filesSeen = 340;
  r.outcome = outcome;
  r.backupComplete = outcome == HistoryOutcome::Complete;
  return r;
}

// Below a minute only seconds are shown, below an hour minutes and seconds, and from an hour on
// hours and minutes with the seconds dropped, so 3780 s = 1 h 3 min. Negative spans show 0 s.
TEST(DurationText, SecondsMinutesAndHours) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 s"},          {4, "4 s"},          {59, "59 s"},
      {60, "1 min 0 s"},   {125, "2 min 5 s"},  {3599, "59 min 59 s"},
      {3600, "1 h 0 min"}, {3780, "1 h 3 min"}, {-5, "0 s"},  // a clock set back meanwhile
  };
  for (auto [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

// Restores and verifies carry their kind as a prefix. A verify with cause AfterPass is called a
// rolling check instead.
TEST(OutcomeText, PassesAndRestoresEachSayWhatTheyAre) {
  struct Case {
    HistoryKind kind;
    HistoryOutcome outcome;
    const char* text;
    PassCause cause = PassCause::Other;
  };
  const Case cases[] = {
      {HistoryKind::Pass, HistoryOutcome::Complete, "Complete"},
      {HistoryKind::Pass, HistoryOutcome::WithFailures, "Not all backed up"},
      {HistoryKind::Pass, HistoryOutcome::Stopped, "Stopped"},
      {HistoryKind::Pass, HistoryOutcome::BackupFolderMissing, "Backup folder missing"},
      {HistoryKind::Restore, HistoryOutcome::Complete, "Restore: complete"},
      {HistoryKind::Restore, HistoryOutcome::WithFailures, "Restore: not all restored"},
      {HistoryKind::Restore, HistoryOutcome::Stopped, "Restore: stopped"},
      {HistoryKind::Verify, HistoryOutcome::Complete, "Verify: all good"},
      {HistoryKind::Verify, HistoryOutcome::Stopped, "Verify: stopped"},
      {HistoryKind::Verify, HistoryOutcome::Complete, "Rolling check: all good",
       PassCause::AfterPass},
      {HistoryKind::Verify, HistoryOutcome::WithFailures, "Rolling check: damage found",
       PassCause::AfterPass},
  };
  for (const Case& c : cases) {
    HistoryRecord r;
    r.kind = c.kind;
    r.outcome = c.outcome;
    r.cause = c.cause;
    EXPECT_EQ(OutcomeText(r), c.text);
  }
}

// Cells hold the local start to the minute, the outcome, files copied, failures and duration. The
// restore's 3700 s is 1 h 1 min because its 40 leftover seconds are dropped. Each row's record
// field indexes the input vector.
TEST(HistoryRows, NewestFirstWithEveryColumn) {
  std::vector<HistoryRecord> records{Pass(At(11, 9, 0), 4, HistoryOutcome::Complete),
                                     Pass(At(12, 14, 2), 125, HistoryOutcome::WithFailures),
                                     Pass(At(12, 15, 0), 0, HistoryOutcome::BackupFolderMissing)};
  records[0].filesCopied = 340;
  records[1].filesCopied = 5;
  records[1].failures = 3;
  HistoryRecord restore = Pass(At(12, 16, 30), 3700, HistoryOutcome::Complete);
  restore.kind = HistoryKind::Restore;
  restore.filesCopied = 7;
  records.push_back(restore);

  std::vector<HistoryRow> rows = HistoryRows(records, PlusTwoHours);
  ASSERT_EQ(rows.size(), 4u);
  using Cells = std::array<std::string, kHistoryColumns>;
  EXPECT_EQ(rows[0].cells, (Cells{"2026-12-12 16:30", "Restore: complete", "7", "0", "1 h 1 min"}));
  EXPECT_EQ(rows[1].cells, (Cells{"2026-12-12 15:00", "Backup folder missing", "0", "0", "0 s"}));
  EXPECT_EQ(rows[2].cells, (Cells{"2026-12-12 14:02", "Not all backed up", "5", "3", "2 min 5 s"}));
  EXPECT_EQ(rows[3].cells, (Cells{"2026-12-11 09:00", "Complete", "340", "0", "4 s"}));
  EXPECT_EQ(rows[0].record, 3u);
  EXPECT_EQ(rows[3].record, 0u);
}

// Rows follow start time, not position or end time: the first record started at 10:05, later than
// the 10:00 of the second, so it comes first.
TEST(HistoryRows, APassThatEndedLastButStartedFirstStaysInItsPlace) {
  // A long pass appended after a short one that started while it ran (another process's).
  std::vector<HistoryRecord> records{Pass(At(12, 10, 5), 10, HistoryOutcome::Complete),
                                     Pass(At(12, 10, 0), 600, HistoryOutcome::Complete)};
  std::vector<HistoryRow> rows = HistoryRows(records, PlusTwoHours);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].record, 0u);
  EXPECT_EQ(rows[1].record, 1u);
}

TEST(HistoryRows, NoRecordsNoRows) { EXPECT_TRUE(HistoryRows({}, PlusTwoHours).empty()); }

// Only the stored failures are listed. The "first 2 of 7" heading and the pointer to the log
// appear because failures is larger than the number stored.
TEST(HistoryDetails, APassWithFailuresTellsWhatStartedItAndTheFirstReasons) {
  HistoryRecord r = Pass(At(12, 14, 2, 5), 125, HistoryOutcome::WithFailures);
  r.filesCopied = 5;
  r.leftOut = 2;
  r.failures = 7;
  r.versionsKept = 4;
  r.versionsRemoved = 12;
  r.firstFailures = {"Could not copy: C:\\Docs\\a.txt (error 32: in use)",
                     "Could not read the folder: C:\\Docs\\Locked (error 5: Access denied.)"};
  EXPECT_EQ(HistoryDetails(r, PlusTwoHours),
            (std::vector<std::string>{
                "Backup of every listed folder, started 2026-12-12 14:02:05 by the schedule in "
                "Schedule mode; took 2 min 5 s.",
                "Backup folder: F:\\Backup",
                "12 folders and 340 files seen, 5 files copied, 7 failures, 2 left out.",
                "Older versions: 4 kept, 12 removed.",
                "Not everything was backed up.",
                "The first 2 of 7 failures:",
                "Could not copy: C:\\Docs\\a.txt (error 32: in use)",
                "Could not read the folder: C:\\Docs\\Locked (error 5: Access denied.)",
                "The log lists more of them.",
            }));
}

// A pass that is not full is described as covering the changed folders. Cause Other adds no cause
// phrase, and a stopped pass ends with its stop reason.
TEST(HistoryDetails, EachOutcomeAndCauseInWords) {
  struct Case {
    HistoryOutcome outcome;
    bool full;
    PassCause cause;
    BackupMode mode;
    const char* stopReason;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {HistoryOutcome::Complete, true, PassCause::Logon, BackupMode::Quick, "",
       "Backup of every listed folder, started 2026-12-12 09:00:00 at logon in Quick mode; took 4 "
       "s.",
       "Everything listed was backed up."},
      {HistoryOutcome::Complete, false, PassCause::Change, BackupMode::Immediately, "",
       "Backup of the changed folders, started 2026-12-12 09:00:00 by changes in the listed "
       "folders in Immediately mode; took 4 s.",
       "Everything listed was backed up."},
      {HistoryOutcome::Stopped, true, PassCause::BackUpNow, BackupMode::Schedule,
       "the program was closed",
       "Backup of every listed folder, started 2026-12-12 09:00:00 by Back up now in Schedule "
       "mode; took 4 s.",
       "Stopped before its end: the program was closed."},
      {HistoryOutcome::BackupFolderMissing, true, PassCause::Other, BackupMode::Quick, "",
       "Backup of every listed folder, started 2026-12-12 09:00:00 in Quick mode; took 4 s.",
       "Nothing was backed up: the backup folder was missing or unusable."},
  };
  for (const Case& c : cases) {
    HistoryRecord r = Pass(At(12, 9, 0), 4, c.outcome);
    r.full = c.full;
    r.cause = c.cause;
    r.mode = c.mode;
    r.stopReason = c.stopReason;
    std::vector<std::string> lines = HistoryDetails(r, PlusTwoHours);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.first);
    EXPECT_EQ(lines.back(), c.last);
  }
}

// A restore names the backup folder it read from and counts files restored out of files seen. When
// every failure is stored it lists them under a plain "Failures:" heading.
TEST(HistoryDetails, ARestoreSaysWhatItRestored) {
  HistoryRecord r = Pass(At(12, 9, 0), 2, HistoryOutcome::WithFailures);
  r.kind = HistoryKind::Restore;
  r.filesSeen = 3;
  r.filesCopied = 2;
  r.failures = 1;
  r.firstFailures = {"Could not restore: C:\\Docs\\a.txt (error 5: Access denied.)"};
  EXPECT_EQ(HistoryDetails(r, PlusTwoHours),
            (std::vector<std::string>{
                "Restore, started 2026-12-12 09:00:00; took 2 s.",
                "From the backup folder: F:\\Backup",
                "2 files of 3 restored, 1 failure.",
                "Failures:",
                "Could not restore: C:\\Docs\\a.txt (error 5: Access denied.)",
            }));
}

// At 17:05, a backup complete at 14:02 is 3 hours 3 minutes old and shows as 3 hours ago. Restores
// are ignored. A second line appears only for a pass later than the last complete one, and it
// describes the latest such pass.
TEST(HistoryStateText, TheLastCompleteBackupAndWhyNothingSinceIsComplete) {
  const int64_t now = At(12, 17, 5);
  struct Case {
    std::vector<HistoryRecord> records;
    const char* text;
  };
  HistoryRecord failing = Pass(At(12, 16, 0), 10, HistoryOutcome::WithFailures);
  failing.failures = 3;
  HistoryRecord missing = Pass(At(12, 16, 30), 0, HistoryOutcome::BackupFolderMissing);
  HistoryRecord restore = Pass(At(12, 16, 50), 2, HistoryOutcome::Complete);
  restore.kind = HistoryKind::Restore;
  HistoryRecord complete = Pass(At(12, 14, 2), 0, HistoryOutcome::Complete);
  const Case cases[] = {
      {{}, "No complete backup yet."},
      {{complete}, "Last complete backup: today at 14:02 (3 hours ago)"},
      {{complete, restore}, "Last complete backup: today at 14:02 (3 hours ago)"},
      {{complete, failing},
       "Last complete backup: today at 14:02 (3 hours ago)\nThe last backup had 3 failures."},
      {{complete, failing, missing},
       "Last complete backup: today at 14:02 (3 hours ago)\nThe backup folder F:\\Backup was "
       "missing."},
      {{missing}, "No complete backup yet.\nThe backup folder F:\\Backup was missing."},
      {{failing, complete}, "Last complete backup: today at 14:02 (3 hours ago)"},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryStateText(c.records, now, PlusTwoHours), c.text);
}

}  // namespace
}  // namespace tv
