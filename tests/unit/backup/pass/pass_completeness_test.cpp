/*
 * Tests BackupCompleteness, which is fed each pass report in turn and says whether the backup is
 * complete. A full pass with no failures that was not stopped makes it complete. It stays complete
 * only while each later pass is clean, not stopped, lists the same folders and uses the same
 * backup folder.
 */
#include "backup/pass/pass_completeness.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

PassReport Pass(bool full, bool clean, std::vector<std::string> listed = {"C:\\Docs"},
                std::string backup = "F:\\Backup") {
  PassReport report;
  report.full = full;
  report.listedFolders = std::move(listed);
  report.backUpPath = std::move(backup);
  // One failure is enough to make a pass unclean.
  if (!clean) report.failures.push_back({FailureKind::SourceInUse, "C:\\Docs\\a.txt", 32});
  return report;
}

// Stopped for ProgramClosed, with no failures, so stopping alone decides the outcome.
PassReport Stopped(bool full) {
  PassReport report = Pass(full, true);
  report.stopped = true;
  report.stopReason = StopReason::ProgramClosed;
  return report;
}

TEST(BackupCompletenessTest, CompleteOnlyFromACompleteFullPassOnAsLongAsEveryPassIs) {
  struct Case {
    const char* name;
    std::vector<PassReport> passes;
    std::vector<bool> complete;  // after each
  };
  const Case cases[] = {
      {"changes alone are never complete", {Pass(false, true), Pass(false, true)}, {false, false}},
      {"a full pass, then changes", {Pass(true, true), Pass(false, true)}, {true, true}},
      {"a failure undoes it until the next full pass",
       {Pass(true, true), Pass(false, false), Pass(false, true), Pass(true, true)},
       {true, false, false, true}},
      {"a stopped full pass is not complete", {Stopped(true), Pass(false, true)}, {false, false}},
      {"a stopped pass of changes undoes it", {Pass(true, true), Stopped(false)}, {true, false}},
      {"a folder added since the full pass",
       {Pass(true, true), Pass(false, true, {"C:\\Docs", "D:\\Photos"})},
       {true, false}},
      {"another backup folder since the full pass",
       {Pass(true, true), Pass(false, true, {"C:\\Docs"}, "G:\\Other")},
       {true, false}},
      {"a full pass with failures", {Pass(true, false)}, {false}},
  };
  // A fresh state per case, since PassEnded carries over what earlier passes told it.
  for (const Case& c : cases) {
    BackupCompleteness completeness;
    for (size_t i = 0; i < c.passes.size(); ++i)
      EXPECT_EQ(completeness.PassEnded(c.passes[i]), c.complete[i]) << c.name << ", pass " << i;
  }
}

}  // namespace
}  // namespace tv
