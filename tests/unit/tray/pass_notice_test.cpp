#include "tray/pass_notice.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

PassReport WithFailures(std::vector<PassFailure> failures) {
  PassReport report;
  report.failures = std::move(failures);
  return report;
}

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
  for (const auto& c : cases) {
    PassReport report = WithFailures(c.failures);
    EXPECT_EQ(NotBackedUpText(report), c.text) << c.name;
    EXPECT_EQ(PassExitCode(report), c.exitCode) << c.name;
  }
}

TEST(PassNotice, BalloonNamesTheFirstPathAndFitsTheShellsLimit) {
  EXPECT_EQ(BalloonText(WithFailures({kReadOnly, kFile})),
            "2 files could not be backed up.\nC:\\Docs\\b.txt\nClick here to see the log.");
  EXPECT_EQ(BalloonText(WithFailures({kFile, kMissing})),
            "The backup folder is missing or cannot be reached: nothing was backed up.\nB:\\bk\n"
            "Click here to see the log.");
  EXPECT_EQ(BalloonText({}), "");

  std::string longPath = "C:\\" + std::string(300, 'x') + "\\Отчёт.txt";
  std::string text = BalloonText(WithFailures({{FailureKind::CopyFailed, longPath, 0}}));
  EXPECT_LE(text.size(), 255u);  // ASCII but for the last name: bytes bound the characters
  // The end of the path stays: the name is what the user knows.
  EXPECT_NE(text.find("\n...xxx"), std::string::npos);
  EXPECT_NE(text.find("xxx\\Отчёт.txt\nClick here to see the log."), std::string::npos);
}

TEST(PassNotice, AMassChangeIsToldEveryTimeAndFirst) {
  PassReport report;
  report.massChange = MassChange{"C:\\Docs", 412};
  const std::string told =
      "412 files in C:\\Docs changed at once. Their previous versions are kept: Restore files "
      "gets them back.";
  EXPECT_EQ(BalloonText(report), told);
  BalloonGate gate;
  EXPECT_TRUE(gate.ShouldShow(report));
  EXPECT_TRUE(gate.ShouldShow(report));
  EXPECT_EQ(PassExitCode(report), kExitClean);  // nothing failed
  report.failures = {kFile};
  EXPECT_EQ(BalloonText(report), told + "\n1 file could not be backed up.");
  report.massChange->folder = "C:\\" + std::string(300, 'x');
  EXPECT_LE(BalloonText(report).size(), 255u);
}

TEST(PassNotice, TipTellsTheLastPass) {
  ClockTime at{2026, 12, 3, 4, 5, 6};
  PassReport clean;
  EXPECT_EQ(TipText("Tessvale", nullptr, at), "Tessvale");
  EXPECT_EQ(TipText("Tessvale", &clean, at), "Tessvale\nLast backup 2026-12-03 04:05: complete.");
  PassReport failed = WithFailures({kFile, kFile});
  EXPECT_EQ(TipText("Tessvale", &failed, at),
            "Tessvale\nLast backup 2026-12-03 04:05: 2 files could not be backed up.");
  PassReport missing = WithFailures({kMissing});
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
  BalloonGate gate;
  int i = 0;
  for (const auto& step : steps)
    EXPECT_EQ(gate.ShouldShow(WithFailures(step.failures)), step.shown) << "step " << i++;
}

}  // namespace
}  // namespace tv
