#include "backup/pass/pass_report.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// Every pass that failed at the backup folder backed nothing up; only a folder that was not
// there is worth waiting for, since the others stay as they are until the user acts.
TEST(PassReport, BackupFolderFailedAndMissed) {
  using K = FailureKind;
  struct Case {
    const char* name;
    std::vector<FailureKind> kinds;
    bool failed;
    bool missed;
  } cases[] = {
      {"clean", {}, false, false},
      {"a file", {K::CopyFailed, K::SourceInUse}, false, false},
      {"a folder level", {K::FolderNotMade, K::LinkSkipped}, false, false},
      {"missing", {K::BackupFolderMissing}, true, true},
      {"gone during the pass", {K::CopyFailed, K::BackupFolderUnreachable}, true, true},
      {"not a full path", {K::BackupFolderNotFullPath}, true, false},
      {"another backup's", {K::BackupFolderForeign}, true, false},
  };
  for (const auto& c : cases) {
    PassReport report;
    for (FailureKind kind : c.kinds) report.failures.push_back({kind, "B:\\bk", 3});
    const PassFailure* failure = BackupFolderFailure(report);
    EXPECT_EQ(failure != nullptr, c.failed) << c.name;
    if (failure) {
      EXPECT_TRUE(IsBackupFolderFailure(failure->kind)) << c.name;
    }
    EXPECT_EQ(BackupFolderMissed(report), c.missed) << c.name;
  }
}

}  // namespace
}  // namespace tv
