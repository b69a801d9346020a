/*
 * Tests that backup pass reports and history become the user-facing words: the counted "could not
 * be backed up" sentence and exit code, the tray balloon with its 255-byte cap, the
 * drive-not-connected wording, the mass-change notice, the hover tip, and the gate that shows
 * balloons only for changed failures. Reports come from WithFailures and history from Ended, and
 * results are compared as exact strings. The second block passes StateTipText a fixed noon clock
 * and its own UTC converter, so "today at 09:00" does not depend on the machine's clock or zone.
 */
#include "tray/pass_notice.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// Only failures are set and massChange keeps its default, so the balloon text depends on the
// failures alone.
PassReport WithFailures(std::vector<PassFailure> failures) {
  PassReport report;
  report.failures = std::move(failures);
  return report;
}

// kFile and kReadOnly both count as files, as the "files" case's count of 3 shows, and kFolder
// counts as a folder.
const PassFailure kFile{FailureKind::CopyFailed, "C:\\Docs\\a.txt", 5};
const PassFailure kReadOnly{FailureKind::ReadOnlyCopyKept, "C:\\Docs\\b.txt", 0};
const PassFailure kFolder{FailureKind::FolderNotListed, "C:\\Docs\\Locked", 5};
const PassFailure kMissing{FailureKind::BackupFolderMissing, "B:\\bk", 3};

TEST(PassNotice, OutcomeInWordsAndAsExitCode) {
  struct Case {
    const char* name;
    std::vector<PassFailure> failures;
    std::string text;
    int exitCode;
  } cases[] = {
      {"clean", {}, "", 0},
      {"one file", {kFile}, "1 file could not be backed up.", 1},
      {"files", {kFile, kReadOnly, kFile}, "3 files could not be backed up.", 1},
      {"a folder", {kFolder}, "1 folder could not be backed up.", 1},
      {"both", {kFile, kFolder, kReadOnly}, "2 files and 1 folder could not be backed up.", 1},
      {"backup folder missing",
       {kMissing},
       "The backup folder is missing or cannot be reached: nothing was backed up.",
       2},
  };
  // Each row checks both the sentence and the exit code, and streaming the name identifies a
  // failing row.
  for (const auto& c : cases) {
    PassReport report = WithFailures(c.failures);
    EXPECT_EQ(NotBackedUpText(report), c.text) << c.name;
    EXPECT_EQ(PassExitCode(report), c.exitCode) << c.name;
  }
}

// The balloon is the sentence, then the first failure's path, then the click line, so order
// matters: kReadOnly comes first, so b.txt is named.
TEST(PassNotice, BalloonNamesTheFirstPathAndFitsTheShellsLimit) {
  EXPECT_EQ(BalloonText(WithFailures({kReadOnly, kFile})),
            "2 files could not be backed up.\nC:\\Docs\\b.txt\nClick here to see the log.");
  // kMissing's sentence replaces the count and its path is the one named, even though kFile comes
  // first.
  EXPECT_EQ(BalloonText(WithFailures({kFile, kMissing})),
            "The backup folder is missing or cannot be reached: nothing was backed up.\nB:\\bk\n"
            "Click here to see the log.");
  // An empty report gives empty text, so there is no balloon to show.
  EXPECT_EQ(BalloonText({}), "");

  // 300 x's push the path past the limit, and the Cyrillic file name is multi-byte in UTF-8.
  std::string longPath = "C:\\" + std::string(300, 'x') + "\\Отчёт.txt";
  std::string text = BalloonText(WithFailures({{FailureKind::CopyFailed, longPath, 0}}));
  EXPECT_LE(text.size(), 255u);  // ASCII but for the last name: bytes bound the characters
  // The end of the path stays: the name is what the user knows.
  EXPECT_NE(text.find("\n...xxx"), std::string::npos);
  EXPECT_NE(text.find("xxx\\Отчёт.txt\nClick here to see the log."), std::string::npos);
}

TEST(PassNotice, ABackupDriveNotConnectedIsNamedByItsLabelWithWhenTheBackupRuns) {
  const PassFailure stick{FailureKind::BackupFolderMissing, "E:\\Backup", 3};
  const PassFailure lost{FailureKind::BackupFolderUnreachable, "E:\\Backup", 21};
  // These short names only keep the table rows readable.
  const auto waits = DriveReturn::MonitorWaits, next = DriveReturn::NextStart;
  const struct {
    const char* name;
    PassFailure failure;
    bool driveGone;
    const char* label;
    DriveReturn driveReturn;
    std::string text;
  } cases[] = {
      {"a monitor waits", stick, true, "BACKUP-STICK", waits,
       "The backup drive BACKUP-STICK is not connected. The backup will run when it is."},
      {"no label: the letter", stick, true, "", waits,
       "The backup drive E: is not connected. The backup will run when it is."},
      {"a Quick start ends", stick, true, "BACKUP-STICK", next,
       "The backup drive BACKUP-STICK is not connected: nothing was backed up. The backup will "
       "run at the next logon with it connected, or with Back up now."},
      {"the drive there, the folder not", stick, false, "BACKUP-STICK", waits,
       BalloonText(WithFailures({stick}))},
      {"lost during the pass", lost, true, "BACKUP-STICK", waits,
       BalloonText(WithFailures({lost}))},
      {"another failure", kFile, true, "BACKUP-STICK", waits, BalloonText(WithFailures({kFile}))},
  };
  // Drive wording appears only for BackupFolderMissing with driveGone set; a present drive,
  // BackupFolderUnreachable or any other failure falls back to BalloonText, and an empty label
  // falls back to the letter taken from the path (E:).
  for (const auto& c : cases) {
    std::string text =
        PassBalloonText(WithFailures({c.failure}), c.driveGone, c.label, c.driveReturn);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_LE(text.size(), 255u) << c.name;
  }
  // An empty report stays silent even with the drive gone.
  EXPECT_EQ(PassBalloonText({}, true, "BACKUP-STICK", waits), "");
}

TEST(PassNotice, AMassChangeIsToldEveryTimeAndFirst) {
  PassReport report;
  report.massChange = MassChange{"C:\\Docs", 412};
  const std::string told =
      "412 files in C:\\Docs changed at once. Their previous versions are kept: Restore files "
      "gets them back.";
  EXPECT_EQ(BalloonText(report), told);
  BalloonGate gate;
  // Unlike repeated failures in the last test, the same mass change passes the gate each time.
  EXPECT_TRUE(gate.ShouldShow(report));
  EXPECT_TRUE(gate.ShouldShow(report));
  // A mass change alone is not a failure.
  EXPECT_EQ(PassExitCode(report), kExitClean);  // nothing failed
  report.failures = {kFile};
  // The mass change comes first, and the failure sentence follows after a newline.
  EXPECT_EQ(BalloonText(report), told + "\n1 file could not be backed up.");
  // A 300-character folder must still fit the 255-byte cap.
  report.massChange->folder = "C:\\" + std::string(300, 'x');
  EXPECT_LE(BalloonText(report).size(), 255u);
}

TEST(PassNotice, TipTellsTheLastPass) {
  ClockTime at{2026, 12, 3, 4, 5, 6};
  PassReport clean;
  // A null report means no pass yet, so the tip is just the name.
  EXPECT_EQ(TipText("Tessvale", nullptr, at), "Tessvale");
  // The time is written as YYYY-MM-DD HH:MM, so the 6 seconds in at are dropped.
  EXPECT_EQ(TipText("Tessvale", &clean, at), "Tessvale\nLast backup 2026-12-03 04:05: complete.");
  PassReport failed = WithFailures({kFile, kFile});
  EXPECT_EQ(TipText("Tessvale", &failed, at),
            "Tessvale\nLast backup 2026-12-03 04:05: 2 files could not be backed up.");
  PassReport missing = WithFailures({kMissing});
  // A missing backup folder has its own past-tense wording instead of a count.
  EXPECT_EQ(TipText("Tessvale", &missing, at),
            "Tessvale\nLast backup 2026-12-03 04:05: the backup folder was missing.");
}

TEST(PassNotice, TheSameFailuresAreToldOnceAndNewOnesAgain) {
  struct Step {
    std::vector<PassFailure> failures;
    bool shown;
  } steps[] = {
      {{}, false},                 // clean: nothing to tell
      {{kFile}, true},             // new
      {{kFile}, false},            // the same again: the tip and the log tell it
      {{kFile, kReadOnly}, true},  // one more
      {{kReadOnly}, false},        // one fewer
      {{}, false},                 // clean
      {{kReadOnly}, true},         // back after a clean pass
  };
  // One gate serves all the steps, so each ShouldShow is judged against what earlier steps passed
  // in.
  BalloonGate gate;
  int i = 0;
  // i++ inside the streamed message labels each step only as a diagnostic.
  for (const auto& step : steps)
    EXPECT_EQ(gate.ShouldShow(WithFailures(step.failures)), step.shown) << "step " << i++;
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

// Subtracting the remainder mod 86400 lands on that day's midnight, and 12 * 3600 moves it to
// noon.
constexpr int64_t kNoon = 1'800'000'000 - 1'800'000'000 % 86400 + 12 * 3600;  // 12:00 UTC

// Turns Unix seconds into UTC civil time and is handed to StateTipText as its converter.
ClockTime Utc(int64_t t) {
  int64_t days = t / 86400, secs = t % 86400;
  // 1970-01-01 plus days, by the civil calendar.
  int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1),
      m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they add one to the year.
  int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y,
          m,
          d,
          static_cast<int>(secs / 3600),
          static_cast<int>(secs / 60 % 60),
          static_cast<int>(secs % 60)};
}

// The record started 10 seconds before it finished, and the default folder is the F:\Backup named
// in the "failing" tip.
HistoryRecord Ended(int64_t finished, HistoryOutcome outcome, bool complete,
                    std::string folder = "F:\\Backup") {
  HistoryRecord r;
  r.started = finished - 10;
  r.finished = finished;
  r.outcome = outcome;
  r.backupComplete = complete;
  r.backupFolder = std::move(folder);
  return r;
}

// The tip tells the state from the history, "complete" only from a complete record, and never
// runs past the shell's 127 characters.
TEST(StateTip, TellsTheStateFromTheHistory) {
  // good ended at kNoon minus 3 hours (09:00) and missing at minus 1 hour (11:00), both today.
  HistoryRecord good = Ended(kNoon - 3 * 3600, HistoryOutcome::Complete, true);
  HistoryRecord missing = Ended(kNoon - 3600, HistoryOutcome::BackupFolderMissing, false);
  // A 150-character folder forces the tip past 127 characters.
  std::string longFolder = "\\\\nas\\" + std::string(150, 'x') + "\\Backup";
  HistoryRecord longMissing =
      Ended(kNoon - 3600, HistoryOutcome::BackupFolderMissing, false, longFolder);
  const struct {
    const char* name;
    std::vector<HistoryRecord> records;
    TrayState state;
    const char* tip;
    TrayLook look;
  } cases[] = {
      {"nothing yet", {}, {}, "Tessvale\nNo complete backup yet.", TrayLook::Normal},
      {"complete", {good}, {}, "Tessvale\nLast complete backup: today at 09:00", TrayLook::Normal},
      {"running",
       {good},
       {true, false, 3},
       "Tessvale\nBacking up...\nLast complete backup: today at 09:00",
       TrayLook::Normal},
      {"paused",
       {good},
       {false, true, 3},
       "Tessvale\nPaused.\nLast complete backup: today at 09:00",
       TrayLook::Paused},
      {"failing",
       {good, missing},
       {},
       "Tessvale\nLast backup today at 11:00: the backup folder F:\\Backup was missing.\nLast "
       "complete backup: today at 09:00",
       TrayLook::Failing},
      {"failing while paused", {good, missing}, {false, true, 3}, nullptr, TrayLook::Failing},
      {"overdue",
       {Ended(kNoon - 4 * 86400, HistoryOutcome::Complete, true)},
       {},
       nullptr,
       TrayLook::Failing},
      {"overdue warning off",
       {Ended(kNoon - 4 * 86400, HistoryOutcome::Complete, true)},
       {false, false, 0},
       nullptr,
       TrayLook::Normal},
      {"a long path", {good, longMissing}, {}, nullptr, TrayLook::Failing},
  };
  for (const auto& c : cases) {
    // The later missing record sets the failing line, while "Last complete backup" still comes
    // from good.
    BackupStanding standing = StandingOf(c.records);
    std::string tip = StateTipText("Tessvale", standing, c.state, kNoon, Utc);
    // Rows with a null tip check only the length and the look.
    if (c.tip) {
      EXPECT_EQ(tip, c.tip) << c.name;
    }
    // The limit is counted in characters, not bytes, through CharCount.
    EXPECT_LE(CharCount(tip), 127u) << c.name;
    // Failing outranks paused, and a complete record 4 days old looks Failing unless the state's
    // third field is 0.
    EXPECT_EQ(LookOf(standing, c.state, kNoon), c.look) << c.name;
  }
  // The folder is cut from its front, so "\Backup was missing." and the last-complete line both
  // survive.
  std::string cut = StateTipText("Tessvale", StandingOf({good, longMissing}), {}, kNoon, Utc);
  EXPECT_NE(cut.find("...x"), std::string::npos) << cut;
  EXPECT_NE(cut.find("\\Backup was missing."), std::string::npos) << cut;
  EXPECT_NE(cut.find("\nLast complete backup: today at 09:00"), std::string::npos) << cut;
}

}  // namespace
}  // namespace tv
