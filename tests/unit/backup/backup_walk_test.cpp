/*
 * Runs BackupWalk over the in-memory file system and checks the order folders are visited, which
 * files get copied, and how the backup folder and its mirror are kept out of the sources. Each
 * test builds a tree, runs one or more passes with Run(folders, backup folder), then reads the
 * fake's records (copied sources, listing count, nodes) and the sink's labels and yields. The
 * fixture's Pass clears those records but not the tree, so a later pass sees earlier copies. Tests
 * needing another drive or backup folder build their own fake and sink.
 */
#include "backup/backup_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_file_system.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileSystem;
using ::testing::IsEmpty;
using testing::RecordingProgress;

constexpr const char* kBackup = "B:\\bk";

class BackupWalkTest : public ::testing::Test {
 protected:
  // The backup folder must exist before a pass, or nothing is stored, as
  // MissingBackupFolderStoresNothing shows.
  void SetUp() override { fs.AddFolder(kBackup); }
  // Only progress and the copied list are reset; listings and files stay.
  PassReport Pass(std::vector<std::string> folders) {
    progress = {};
    fs.copied.clear();
    return BackupWalk(fs, progress).Run(folders, kBackup);
  }
  FakeFileSystem fs;
  RecordingProgress progress;
};

// All listed folders come first, then subfolders level by level: A's children a1 and a2, B's b1,
// and only then a1's child a11.
TEST_F(BackupWalkTest, ListedFoldersFirstThenSubfoldersInTheOrderFound) {
  for (const char* f : {"C:\\A", "C:\\A\\a1", "C:\\A\\a1\\a11", "C:\\A\\a2", "C:\\B", "C:\\B\\b1"})
    fs.AddFolder(f);
  Pass({"C:\\A", "C:\\B"});
  EXPECT_THAT(progress.labels,
              ElementsAre(ProgressText("C:\\A"), ProgressText("C:\\B"), ProgressText("C:\\A\\a1"),
                          ProgressText("C:\\A\\a2"), ProgressText("C:\\B\\b1"),
                          ProgressText("C:\\A\\a1\\a11")));
  // One yield per folder, each after that folder's label.
  EXPECT_THAT(progress.yieldsAfter, ElementsAre(1, 2, 3, 4, 5, 6));
  // Destination folders are made down to the deepest source folder even though it holds no files.
  EXPECT_NE(fs.Find("B:\\bk\\C\\A\\a1\\a11"), nullptr);
}

// A file is copied when its copy is missing or strictly older. Equal and older sources are left,
// so filesCopied is 2: new.txt and changed.txt.
TEST_F(BackupWalkTest, CopiesMissingAndOlderCopiesOnly) {
  struct Case {
    const char* name;
    int64_t source;
    int64_t copy;  // 0: no copy yet
    bool copied;
  } cases[] = {
      {"new.txt", 100, 0, true},
      {"unchanged.txt", 100, 100, false},
      {"changed.txt", 101, 100, true},  // one second later is later
      {"older.txt", 99, 100, false},    // a source that went back in time is left alone
  };
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  for (const auto& c : cases) {
    fs.AddFile(std::string("C:\\Docs\\") + c.name, c.source, "new");
    if (c.copy) fs.AddFile(std::string("B:\\bk\\C\\Docs\\") + c.name, c.copy, "old");
  }
  PassReport summary = Pass({"C:\\Docs"});
  for (const auto& c : cases) {
    const auto* copy = fs.Find(std::string("B:\\bk\\C\\Docs\\") + c.name);
    ASSERT_NE(copy, nullptr) << c.name;
    // The content tells whether the copy was overwritten: "new" came from the source, "old" is
    // untouched.
    EXPECT_EQ(copy->content, c.copied ? "new" : "old") << c.name;
  }
  EXPECT_EQ(summary.filesCopied, 2);
}

// The fake compares names ignoring case, so REPORT.TXT with the same stamp counts as report.txt's
// copy and nothing is copied.
TEST_F(BackupWalkTest, CopiesAreLookedUpIgnoringCase) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\report.txt", 100);
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddFile("B:\\bk\\C\\Docs\\REPORT.TXT", 100);
  Pass({"C:\\Docs"});
  EXPECT_THAT(fs.copied, IsEmpty());
}

// The second pass finds every copy up to date. A removed source leaves its copy in place, since
// the walk never deletes from the backup.
TEST_F(BackupWalkTest, SecondPassCopiesNothingAndDeletedFilesStay) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Sub");
  fs.AddFile("C:\\Docs\\a.txt", 100);
  fs.AddFile("C:\\Docs\\Sub\\b.txt", 100);
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 2);
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 0);
  fs.Remove("C:\\Docs\\a.txt");
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 0);
  EXPECT_NE(fs.Find("B:\\bk\\C\\Docs\\a.txt"), nullptr);
}

// With 50 files, the source folder and its copy are each listed once, not once per file.
TEST_F(BackupWalkTest, EachFolderAndItsCopyAreListedOnce) {
  fs.AddFolder("C:\\Docs");
  for (int i = 0; i < 50; ++i) fs.AddFile("C:\\Docs\\f" + std::to_string(i), 100);
  Pass({"C:\\Docs"});
  EXPECT_EQ(fs.listings, 2);
  EXPECT_EQ(fs.copied.size(), 50u);
}

// The hidden folder gets no label, so p.txt inside it, though not hidden, is never copied.
TEST_F(BackupWalkTest, HiddenAndSystemEntriesNeitherCopiedNorEntered) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\seen.txt", 100);
  fs.AddFile("C:\\Docs\\secret.txt", 100, "x", /*hidden=*/true);
  fs.AddFolder("C:\\Docs\\Private", /*hidden=*/true);
  fs.AddFile("C:\\Docs\\Private\\p.txt", 100);
  Pass({"C:\\Docs"});
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\seen.txt"));
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("C:\\Docs")));
}

TEST_F(BackupWalkTest, LinkedFoldersAreNotEntered) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Loop", false, /*isLink=*/true);
  Pass({"C:\\Docs"});
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("C:\\Docs")));
}

// The backup folder sits inside a source and is also listed under other casing. Over three passes
// a.txt is copied once, no mirror appears inside the mirror, and neither the listed nor the nested
// backup folder gets a label.
TEST_F(BackupWalkTest, TheBackupFolderIsNeverASource) {
  FakeFileSystem inside;
  inside.AddFolder("C:\\Docs");
  inside.AddFile("C:\\Docs\\a.txt", 100);
  inside.AddFolder("C:\\Docs\\BackUp");
  RecordingProgress seen;
  BackupWalk walk(inside, seen);
  for (int pass = 0; pass < 3; ++pass)
    walk.Run({"C:\\Docs", "c:\\docs\\backup"}, "C:\\Docs\\BackUp");
  EXPECT_THAT(inside.copied, ElementsAre("C:\\Docs\\a.txt"));
  EXPECT_EQ(inside.Find("C:\\Docs\\BackUp\\C\\Docs\\BackUp"), nullptr);
  for (const auto& label : seen.labels) EXPECT_EQ(label, ProgressText("C:\\Docs"));
}

// With the whole drive as backup folder, D:\Docs lands in D:\D\Docs. On the second pass the
// one-letter mirror D:\D is not walked, so no D:\D\D appears and a.txt is copied once.
TEST_F(BackupWalkTest, AWholeDriveAsBackupFolderStillBacksUpItsOtherFolders) {
  FakeFileSystem drive;
  drive.AddFolder("D:\\Docs");
  drive.AddFile("D:\\Docs\\a.txt", 100);
  RecordingProgress seen;
  BackupWalk walk(drive, seen);
  for (int pass = 0; pass < 2; ++pass) walk.Run({"D:\\"}, "D:\\");
  EXPECT_THAT(drive.copied, ElementsAre("D:\\Docs\\a.txt"));
  EXPECT_NE(drive.Find("D:\\D\\Docs\\a.txt"), nullptr);
  EXPECT_EQ(drive.Find("D:\\D\\D"), nullptr);  // the mirror is not walked into itself
}

// A listed folder inside another listed one is walked twice, once listed and once as a subfolder.
// Only the first walk copies w.txt; the second finds the copy up to date.
TEST_F(BackupWalkTest, NestedListedFoldersAreBothWalkedAndTheSecondCopiesNothing) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Work");
  fs.AddFile("C:\\Docs\\Work\\w.txt", 100);
  Pass({"C:\\Docs", "C:\\Docs\\Work"});
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("C:\\Docs"), ProgressText("C:\\Docs\\Work"),
                                           ProgressText("C:\\Docs\\Work")));
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\Work\\w.txt"));
}

// Without the backup folder the folders are still counted, nothing is copied, nothing counts as a
// failure, and the backup folder is not created.
TEST_F(BackupWalkTest, MissingBackupFolderStoresNothing) {
  FakeFileSystem noBackup;
  noBackup.AddFolder("C:\\Docs");
  noBackup.AddFolder("C:\\Docs\\Sub");
  noBackup.AddFile("C:\\Docs\\a.txt", 100);
  RecordingProgress seen;
  PassReport summary = BackupWalk(noBackup, seen).Run({"C:\\Docs"}, "B:\\missing");
  EXPECT_EQ(summary.folders, 2);
  EXPECT_EQ(summary.filesCopied, 0);
  EXPECT_TRUE(summary.failures.empty());
  EXPECT_EQ(noBackup.Find("B:\\missing"), nullptr);
  EXPECT_EQ(noBackup.Find("B:\\missing\\C"), nullptr);
}

// A relative backup folder counts as unusable even though "bk" exists in the fake.
TEST_F(BackupWalkTest, ARelativeBackupFolderStoresNothing) {
  FakeFileSystem relative;
  relative.AddFolder("C:\\Docs");
  relative.AddFile("C:\\Docs\\a.txt", 100);
  relative.AddFolder("bk");  // would resolve against whatever the current folder is
  RecordingProgress seen;
  PassReport summary = BackupWalk(relative, seen).Run({"C:\\Docs"}, "bk");
  EXPECT_EQ(summary.folders, 1);
  EXPECT_THAT(relative.copied, IsEmpty());
  EXPECT_EQ(relative.Find("bk\\C"), nullptr);
}

// A network source maps to a folder named by server and share in place of a drive letter, and is
// copied only once the backup folder exists.
TEST_F(BackupWalkTest, ANetworkSourceNeverCreatesTheBackupFolder) {
  FakeFileSystem network;
  network.AddFolder("\\\\srv\\share");
  network.AddFile("\\\\srv\\share\\n.txt", 100);
  RecordingProgress seen;
  BackupWalk(network, seen).Run({"\\\\srv\\share"}, "B:\\missing");
  EXPECT_EQ(network.Find("B:\\missing"), nullptr);
  EXPECT_THAT(network.copied, IsEmpty());

  network.AddFolder("B:\\bk");
  BackupWalk(network, seen).Run({"\\\\srv\\share"}, "B:\\bk");
  EXPECT_NE(network.Find("B:\\bk\\srv\\share\\n.txt"), nullptr);
}

// One failing source shows in failures while the other file in the same folder is still copied.
TEST_F(BackupWalkTest, AFailedCopyIsCountedAndThePassGoesOn) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\locked.txt", 100);
  fs.AddFile("C:\\Docs\\free.txt", 100);
  fs.FailCopiesOf("C:\\Docs\\locked.txt");
  PassReport summary = Pass({"C:\\Docs"});
  EXPECT_EQ(summary.failures.size(), 1u);
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\free.txt"));
}

// The older read-only copy is not replaced; the attempt counts as one failure.
TEST_F(BackupWalkTest, AReadOnlyCopyIsLeftAsItIs) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\a.txt", 200, "new");
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 100, "old");
  fs.MakeReadOnly("B:\\bk\\C\\Docs\\a.txt");
  EXPECT_EQ(Pass({"C:\\Docs"}).failures.size(), 1u);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "old");
}

// The drive root is walked and copied to "B:\bk\D". The relative and empty entries get no label
// and no copy.
TEST_F(BackupWalkTest, DriveRootAndMissingOrRelativeEntries) {
  fs.AddFile("D:\\top.txt", 100);
  Pass({"D:\\", "C:\\Gone", "relative\\x", ""});
  EXPECT_THAT(fs.copied, ElementsAre("D:\\top.txt"));
  EXPECT_NE(fs.Find("B:\\bk\\D\\top.txt"), nullptr);
  // A listed folder that does not exist still gets its destination folders.
  EXPECT_NE(fs.Find("B:\\bk\\C\\Gone"), nullptr);
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("D:\\"), ProgressText("C:\\Gone")));
}

}  // namespace
}  // namespace tv
