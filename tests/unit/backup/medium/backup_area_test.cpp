/*
 * Checks whether folders fall inside the backup area, the part of the disk a pass must not back
 * up. The first test runs a real BackupWalk on each case in the shared kBackupAreaCases table over
 * a fake tree. It counts a target as walked only if the first progress label is that target's own
 * path. The second test calls BackupAreaRule::Contains directly, with each folder's identity given
 * outright.
 */
#include "backup/medium/backup_area.h"

#include <gtest/gtest.h>

#include "backup/backup_area_cases.h"
#include "backup/fake_file_system.h"
#include "backup/pass/backup_walk.h"
#include "paths/paths.h"

namespace tv {
namespace {

using testing::BackupAreaCase;
using testing::FakeFileSystem;
using testing::RecordingProgress;

// The pass's side of the one table: a listed folder in the backup area is never walked, one
// outside it always is.
TEST(BackupArea, ThePassWalksExactlyTheFoldersOutsideTheArea) {
  for (const BackupAreaCase& c : testing::kBackupAreaCases) {
    FakeFileSystem fs;
    testing::MakeBackupAreaTree(fs);
    RecordingProgress progress;
    // A target inside the area yields no progress label, or a first label other than its own path,
    // and that is read as not walked.
    BackupWalk(fs, progress).RunTargets(WholeTrees({c.path}), c.backUpPath);
    bool walked = !progress.labels.empty() &&
                  progress.labels.front() == ProgressText(WithBackslashes(c.path));
    EXPECT_EQ(walked, !c.inArea) << c.path << " / " << c.backUpPath;
  }
}

// The rule on its own, with what the system says of a folder given outright: its identity, and
// the protected folders that join the area.
TEST(BackupArea, IdentityAndProtectedFoldersJoinTheRule) {
  // backup and sameAsBackup differ only in their paths, so the first case shows that matching
  // identity fields place a folder in the area under another name. other differs from backup in
  // its fourth value.
  FolderIdentity backup{true, 0, 7, 42, "B:\\bk"};
  FolderIdentity drive{true, 0, 7, 1, "D:\\"};
  FolderIdentity sameAsBackup{true, 0, 7, 42, "\\\\srv\\share\\bk"};
  FolderIdentity other{true, 0, 7, 43, "C:\\Docs"};
  constexpr std::string_view kVersions[] = {"Old versions"};
  // Each folder sighting holds the path as given, a second path that may be empty, and an optional
  // identity. The "real name" case shows that the second path alone is enough to place a folder in
  // the area.
  struct Case {
    const char* name;
    BackupAreaRule rule;
    FolderSighting folder;
    bool inArea;
  } cases[] = {
      {"the backup folder by its identity",
       BackupAreaRule("B:\\bk", backup),
       {"\\\\srv\\share\\bk", "\\\\srv\\share\\bk", sameAsBackup},
       true},
      {"another folder", BackupAreaRule("B:\\bk", backup), {"C:\\Docs", "C:\\Docs", other}, false},
      {"identity unknown: the names decide",
       BackupAreaRule("B:\\bk", backup),
       {"\\\\srv\\share\\bk", "\\\\srv\\share\\bk", std::nullopt},
       false},
      {"a whole drive is a source by identity too",
       BackupAreaRule("D:\\", drive),
       {"D:\\.", "D:\\", drive},
       false},
      {"the backup folder not there: spelling alone",
       BackupAreaRule("B:\\bk"),
       {"b:\\BK\\x", "", std::nullopt},
       true},
      {"no backup folder set", BackupAreaRule("", backup), {"B:\\bk", "B:\\bk", backup}, false},
      {"a relative backup folder is none", BackupAreaRule("bk", {}), {"bk\\C", "", {}}, false},
      {"a protected folder",
       BackupAreaRule("B:\\bk", backup, kVersions),
       {"B:\\bk\\Old versions\\C", "", std::nullopt},
       true},
      {"a protected folder of a whole drive",
       BackupAreaRule("D:\\", drive, kVersions),
       {"d:/old VERSIONS/C/Docs", "", std::nullopt},
       true},
      {"a protected folder by its real name",
       BackupAreaRule("D:\\", drive, kVersions),
       {"E:\\link", "D:\\Old versions", std::nullopt},
       true},
      {"a folder beside the protected one",
       BackupAreaRule("D:\\", drive, kVersions),
       {"D:\\Old versions 2", "", std::nullopt},
       false},
      {"without the protected list, a drive's folder is a source",
       BackupAreaRule("D:\\", drive),
       {"D:\\Old versions", "", std::nullopt},
       false},
  };
  // Each case is reported by its name when Contains disagrees.
  for (const auto& c : cases) EXPECT_EQ(c.rule.Contains(c.folder), c.inArea) << c.name;
}

}  // namespace
}  // namespace tv
