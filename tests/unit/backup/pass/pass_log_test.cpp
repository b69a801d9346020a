/*
 * Tests the lines logged after each pass. PassLine gives the one summary line, and FailureLine
 * gives one line per failure with its error code and system text. PassLogLines puts them together
 * with any mass change and notes, and lists at most a thousand failures. The error text comes from
 * a function passed in, here FakeErrorText, so the tests control it.
 */
#include "backup/pass/pass_log.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

const ClockTime kStarted{2026, 12, 3, 4, 5, 6};

// Error 5 gets a one-line text and any other error a two-line one, so the tests see line breaks
// folded into spaces.
std::string FakeErrorText(uint32_t error) {
  return error == 5 ? "Access is denied.\r\n" : "Line one.\r\nLine two.\r\n";
}

TEST(PassLog, OneLineForThePassWithItsCounts) {
  PassReport report;
  // Times in seconds: 1004 − 1000 gives "took 4 s".
  report.started = 1000;
  report.finished = 1004;
  report.folders = 12;
  report.filesSeen = 340;
  report.filesCopied = 1;
  report.failures = {{FailureKind::CopyFailed, "C:\\a", 5}};
  EXPECT_EQ(PassLogLines(report, kStarted, FakeErrorText),
            (std::vector<std::string>{
                "Backup started 2026-12-03 04:05:06, took 4 s: 12 folders and 340 files seen, 1 "
                "file copied, 1 failure.",
                "Could not copy: C:\\a (error 5: Access is denied.)"}));
  report.failures.clear();
  // The mass change line follows the summary, and the notes follow as given.
  report.massChange = MassChange{"C:\\Docs", 412};
  report.notes = {"Removed 3 older versions, 1.0 KB"};
  std::vector<std::string> lines = PassLogLines(report, kStarted, FakeErrorText);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            "412 files in C:\\Docs changed at once. Their previous versions are kept: Restore "
            "files gets them back.");
  EXPECT_EQ(lines[2], report.notes[0]);
  report = {};
  report.folders = 1;
  report.filesSeen = 1;
  // Counts of one take the singular ("1 folder", "1 file"), and zero takes the plural.
  EXPECT_EQ(PassLine(report, kStarted),
            "Backup started 2026-12-03 04:05:06, took 0 s: 1 folder and 1 file seen, 0 files "
            "copied, 0 failures.");
  // What the user chose to leave out is counted on the same line, with no line per item.
  report.leftOut = 3;
  EXPECT_EQ(PassLogLines(report, kStarted, FakeErrorText),
            (std::vector<std::string>{
                "Backup started 2026-12-03 04:05:06, took 0 s: 1 folder and 1 file seen, 0 files "
                "copied, 0 failures, 3 left out."}));
}

// A pass that ended before its end never reads like a complete one.
TEST(PassLog, APassStoppedEarlySaysSoAndWhy) {
  struct Case {
    StopReason reason;
    bool unreachable;
    const char* line;
  };
  const Case cases[] = {
      {StopReason::ProgramClosed, false,
       "Backup stopped after 2 s (the program was closed): 1512 files copied, the rest left for "
       "the next backup."},
      {StopReason::SessionEnded, false,
       "Backup stopped after 2 s (the session ended): 1512 files copied, the rest left for the "
       "next backup."},
      {StopReason::None, true,
       "Backup stopped after 2 s (the backup folder could no longer be reached): 1512 files "
       "copied, the rest left for the next backup."},
  };
  for (const Case& c : cases) {
    PassReport report;
    report.started = 1000;
    report.finished = 1002;
    report.filesSeen = 4000;
    report.filesCopied = 1512;
    // An unreachable backup folder is not marked stopped. The reason comes from the failure, which
    // also adds its own line.
    report.stopped = !c.unreachable;
    report.stopReason = c.reason;
    if (c.unreachable) report.failures = {{FailureKind::BackupFolderUnreachable, "F:\\Backup", 21}};
    std::vector<std::string> lines = PassLogLines(report, kStarted, FakeErrorText);
    EXPECT_EQ(lines.front(), c.line);
    EXPECT_EQ(lines.size(), c.unreachable ? 2u : 1u);
  }
}

TEST(PassLog, EachFailureKindInWordsWithItsPathAndErrorText) {
  struct Case {
    PassFailure failure;
    const char* line;
  } cases[] = {
      {{FailureKind::CopyFailed, "C:\\Docs\\a.txt", 112},
       "Could not copy: C:\\Docs\\a.txt (error 112: Line one. Line two.)"},
      {{FailureKind::SourceInUse, "C:\\Docs\\b.db", 32},
       "Could not read, the file is in use: C:\\Docs\\b.db (error 32: Line one. Line two.)"},
      {{FailureKind::SourceChanged, "C:\\Docs\\c.log", 0},
       "Changed while it was copied, left for the next backup: C:\\Docs\\c.log"},
      {{FailureKind::ReadOnlyCopyKept, "C:\\Docs\\d.txt", 0},
       "Not copied, the backup copy is read-only and was kept: C:\\Docs\\d.txt"},
      {{FailureKind::BackupFolderMissing, "B:\\bk", 3},
       "Backup folder missing or unreachable, nothing was backed up: B:\\bk (error 3: Line one. "
       "Line two.)"},
      {{FailureKind::LinkSkipped, "C:\\Docs\\loop", 0}, "Link not followed: C:\\Docs\\loop"},
      {{FailureKind::CaseClash, "Z:\\x\\Report.txt", 0},
       "Not copied, its name differs only in case from one already backed up: Z:\\x\\Report.txt"},
      {{FailureKind::FolderNotListed, "C:\\Secret", 5},
       "Could not list the folder: C:\\Secret (error 5: Access is denied.)"},
      {{FailureKind::FolderNotMade, "C:\\Docs\\Sub", 5},
       "Could not make the folder in the backup: C:\\Docs\\Sub (error 5: Access is denied.)"},
      {{FailureKind::NotFullPath, "\"Z:\\Docs\"", 0}, "Not a full path: \"Z:\\Docs\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FailureLine(c.failure, c.failure.error ? FakeErrorText(c.failure.error) : ""),
              c.line);
  // An error the system has no text for still shows its code.
  EXPECT_EQ(FailureLine({FailureKind::CopyFailed, "C:\\a", 1234}, ""),
            "Could not copy: C:\\a (error 1234)");
}

TEST(PassLog, APassWithVeryManyFailuresListsTheFirstThousandAndCountsTheRest) {
  struct Case {
    size_t failures;
    size_t listed;
    const char* last;  // the line after the listed failures; nullptr when there is none
  } cases[] = {
      {999, 999, nullptr},
      {1000, 1000, nullptr},
      {1001, 1000, "... and 1 more failure not listed."},
      {250000, 1000, "... and 249000 more failures not listed."},
  };
  for (const auto& c : cases) {
    PassReport report;
    for (size_t i = 0; i < c.failures; ++i)
      report.failures.push_back({FailureKind::SourceChanged, "C:\\f" + std::to_string(i), 0});
    // No error text function is given; every failure here has error 0.
    std::vector<std::string> lines = PassLogLines(report, kStarted, nullptr);
    ASSERT_EQ(lines.size(), 1 + c.listed + (c.last ? 1 : 0)) << c.failures;
    // The summary counts all failures, including those not listed.
    EXPECT_NE(lines[0].find(std::to_string(c.failures) + " failures."), std::string::npos);
    // The first failures of the pass, in order.
    EXPECT_EQ(lines[1], FailureLine(report.failures[0], ""));
    EXPECT_EQ(lines[c.listed], FailureLine(report.failures[c.listed - 1], ""));
    if (c.last) {
      EXPECT_EQ(lines.back(), c.last) << c.failures;
    }
  }
}

}  // namespace
}  // namespace tv
