/*
 * Tests BackupWalk passes over a FakeFileSystem. Each listed folder is mirrored under the backup
 * folder with its drive letter as the first folder, so C:\Docs\a.txt becomes B:\bk\C\Docs\a.txt.
 * The tests cover which files are copied and the order folders are walked in. They also cover the
 * copy comparisons, kept versions, mass-change detection, leave-out rules, links and the backup
 * folder's own place, and the PassReport's counts, failures and notes. The fixture's file system
 * persists between passes, so a second pass sees what the first one wrote.
 */
#include "backup/pass/backup_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/fake_file_system.h"
#include "backup/versions/versions.h"
#include "tray/pass_notice.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileSystem;
using ::testing::IsEmpty;
using testing::RecordingProgress;
using ::testing::UnorderedElementsAre;

// Created in SetUp. Tests that build their own FakeFileSystem add it themselves or leave it
// missing on purpose.
constexpr const char* kBackup = "B:\\bk";

using Failure = std::tuple<FailureKind, std::string, uint32_t>;
// Reduces each failure to a (kind, path, error) tuple, so ElementsAre can match all three, in
// order, in one expectation.
std::vector<Failure> Failures(const PassReport& report) {
  std::vector<Failure> out;
  for (const auto& f : report.failures) out.emplace_back(f.kind, f.path, f.error);
  return out;
}

class BackupWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { fs.AddFolder(kBackup); }
  // Resets the progress record and the copied list so the assertions see only this pass. The files
  // and folders written earlier stay.
  PassReport Pass(std::vector<std::string> folders) {
    progress = {};
    fs.copied.clear();
    return BackupWalk(fs, progress).RunTargets(WholeTrees(folders), kBackup);
  }
  FakeFileSystem fs;
  RecordingProgress progress;
};

// Listed folders come first, then subfolders level by level. So A and B are followed by a1, a2, b1
// and only then a11.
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
  // The deepest folder's mirror is made even though it holds no files.
  EXPECT_NE(fs.Find("B:\\bk\\C\\A\\a1\\a11"), nullptr);
}

// The rules are traced case by case. With resolution 1, any later source time makes the copy
// outdated, and a same-time size change counts for nothing. On the 2 s medium, times under 2 s
// apart leave the size to decide. An FAT-style medium also forgives a whole hour plus its
// rounding. With no times kept, only the size counts. CopyDiffers also flags older sources, so
// with versions kept a source that went back replaces its copy.
TEST(CopyIsOutdated, TimesAsFineAsTheBackupKeepsThemSizeWithinItsResolution) {
  constexpr int64_t kSecond = kTicksPerSecond, kHour = kTicksPerHour;
  constexpr int64_t t = 13'300'000'000 * kSecond;
  // MediumTimes fields in order are resolution, keepsTimes, fat and an optional offset in ticks.
  // The two offset mediums read every copy's time that far off its source's.
  const MediumTimes ntfs{1, true, false}, fat{2 * kSecond, true, true}, exfat{kSecond, true, false},
      noTimes{2 * kSecond, false, false}, fatAnHourAhead{2 * kSecond, true, true, kHour},
      nasTwoHoursBehind{kSecond, true, false, -2 * kHour};
  struct Case {
    const char* name;
    FileStamp source, copy;
    MediumTimes medium;
    bool outdated;  // copied over its copy
    bool differs;   // copied while replaced copies are kept: either way
  } cases[] = {
      {"equal", {t, 10}, {t, 10}, ntfs, false, false},
      {"newer by 100 ns", {t + 1, 10}, {t, 10}, ntfs, true, true},
      {"saved again within the second", {t + kSecond / 2, 10}, {t, 10}, ntfs, true, true},
      {"older", {t - 1, 10}, {t, 10}, ntfs, false, true},
      {"equal time, other size", {t, 11}, {t, 10}, ntfs, false, false},  // times alone decide
      {"coarser backup, same size", {t + kSecond, 10}, {t, 10}, fat, false, false},
      {"coarser backup, other size", {t + kSecond, 11}, {t, 10}, fat, true, true},
      {"coarser backup rounded the copy up", {t - kSecond, 11}, {t, 10}, fat, true, true},
      {"coarser backup, newer beyond its resolution",
       {t + 2 * kSecond, 10},
       {t, 10},
       fat,
       true,
       true},
      {"coarser backup, older beyond its resolution",
       {t - 2 * kSecond, 11},
       {t, 10},
       fat,
       false,
       true},
      {"1 s medium, within its second", {t + kSecond / 2, 10}, {t, 10}, exfat, false, false},
      {"1 s medium, the next second", {t + kSecond, 10}, {t, 10}, exfat, true, true},
      // FAT keeps local time: after a change of daylight saving time every copy reads an hour
      // off, and is still the same version.
      {"FAT, an hour later after summer time began", {t + kHour, 10}, {t, 10}, fat, false, false},
      {"FAT, an hour earlier after it ended", {t - kHour, 10}, {t, 10}, fat, false, false},
      {"FAT, an hour and its rounding", {t + kHour + kSecond, 10}, {t, 10}, fat, false, false},
      {"FAT, an hour off and another size", {t + kHour, 11}, {t, 10}, fat, true, true},
      {"FAT, an hour and 2 s later", {t + kHour + 2 * kSecond, 10}, {t, 10}, fat, true, true},
      {"FAT, two hours later", {t + 2 * kHour, 10}, {t, 10}, fat, true, true},
      {"NTFS keeps UTC: an hour later is later", {t + kHour, 10}, {t, 10}, ntfs, true, true},
      {"no times kept, same size", {t + kHour, 10}, {t - 5 * kHour, 10}, noTimes, false, false},
      {"no times kept, other size", {t - kHour, 11}, {t, 10}, noTimes, true, true},
      // A medium in another time zone reads each copy's time its offset off.
      {"offset: the copy read an hour ahead",
       {t, 10},
       {t + kHour, 10},
       fatAnHourAhead,
       false,
       false},
      {"offset: a same-size edit 2 s later",
       {t + 2 * kSecond, 10},
       {t + kHour, 10},
       fatAnHourAhead,
       true,
       true},
      {"offset: the source went back",
       {t - 2 * kSecond, 10},
       {t + kHour, 10},
       fatAnHourAhead,
       false,
       true},
      {"offset: the copy read two hours behind",
       {t, 10},
       {t - 2 * kHour, 10},
       nasTwoHoursBehind,
       false,
       false},
      {"offset: a same-size edit a second later",
       {t + kSecond, 10},
       {t - 2 * kHour, 10},
       nasTwoHoursBehind,
       true,
       true},
      {"offset: read right again, a medium without offset", {t, 10}, {t, 10}, fat, false, false},
  };
  // Both functions are checked on every case, and a failure names the case.
  for (const auto& c : cases) {
    EXPECT_EQ(CopyIsOutdated(c.source, c.copy, c.medium), c.outdated) << c.name;
    EXPECT_EQ(CopyDiffers(c.source, c.copy, c.medium), c.differs) << c.name;
  }
}

// Source and copy times are 100 ticks apart at most, so the medium's resolution decides. Only a
// missing copy or a later source is copied: the time 101 over 100 is, 99 under 100 is not.
TEST_F(BackupWalkTest, CopiesMissingAndOlderCopiesOnly) {
  struct Case {
    const char* name;
    int64_t source;
    int64_t copy;  // 0: no copy yet
    bool copied;
  } cases[] = {
      {"new.txt", 100, 0, true},
      {"unchanged.txt", 100, 100, false},
      {"changed.txt", 101, 100, true},  // 100 ns later is later
      {"older.txt", 99, 100, false},    // a source that went back in time is left alone
  };
  fs.AddFolder("C:\\Docs");
  // The mirror folders are made beforehand so the existing copies can be placed in them.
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
    EXPECT_EQ(copy->content, c.copied ? "new" : "old") << c.name;
  }
  // Two copies are made, for new.txt and changed.txt, and all four sources are counted as seen.
  EXPECT_EQ(summary.filesCopied, 2);
  EXPECT_EQ(summary.filesSeen, 4);
  EXPECT_TRUE(summary.Clean());
}

// AddFile on an existing path is used to change the source between passes. At 2 s resolution, a
// source one second later with the same size is left alone, but a size change within that second
// is copied.
TEST_F(BackupWalkTest, OnACoarserBackupASizeChangeWithinTheSecondIsCopied) {
  fs.medium = {2 * kTicksPerSecond, true, true};
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\a.txt", 100, "one");
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 1);
  fs.AddFile("C:\\Docs\\a.txt", 100 + kTicksPerSecond, "one");  // same size
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 0);
  fs.AddFile("C:\\Docs\\a.txt", 100 + kTicksPerSecond, "one!");
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 1);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "one!");
}

// Times are whole seconds apart, beyond any resolution. With versions kept, any copy that differs
// is replaced, including the older one, so three files are copied: new, changed and older. Only
// the two replaced copies are moved into the versions tree, named by VersionFileName from the
// copy's old time.
TEST_F(BackupWalkTest, WithVersionsEveryCopyThatDiffersIsReplacedAndKept) {
  struct Case {
    const char* name;
    int64_t source;
    int64_t copy;  // 0: no copy yet
    bool replaced;
  } cases[] = {
      {"new.txt", 100, 0, false},
      {"unchanged.txt", 100, 100, false},
      {"changed.txt", 101, 100, true},
      {"older.txt", 99, 100, true},  // went back in time: the newer copy is kept as a version
  };
  for (const char* f : {"C:\\Docs", "B:\\bk\\C", "B:\\bk\\C\\Docs"}) fs.AddFolder(f);
  for (const auto& c : cases) {
    fs.AddFile(std::string("C:\\Docs\\") + c.name, c.source * kTicksPerSecond, "new");
    if (c.copy)
      fs.AddFile(std::string("B:\\bk\\C\\Docs\\") + c.name, c.copy * kTicksPerSecond, "old");
  }
  RecordingProgress seen;
  BackupWalk walk(fs, seen);
  walk.KeepVersions(true);
  PassReport report = walk.RunTargets(WholeTrees({"C:\\Docs"}), kBackup);
  EXPECT_EQ(report.filesCopied, 3);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(fs.Find(std::string("B:\\bk\\C\\Docs\\") + c.name)->content,
              c.copy && !c.replaced ? "old" : "new")
        << c.name;
    if (!c.replaced) continue;
    std::string version =
        "B:\\bk\\.Tessvale versions\\C\\Docs\\" + VersionFileName(c.name, c.copy * kTicksPerSecond);
    expected.push_back(version);
    ASSERT_NE(fs.Find(version), nullptr) << version;
    EXPECT_EQ(fs.Find(version)->content, "old");
  }
  // The versions are recorded in the order the files were met, which matches the case order.
  EXPECT_EQ(fs.versions, expected);
  EXPECT_EQ(report.targets.size(), 1u);
  EXPECT_EQ(report.targets[0].filesSeen, 4);
  EXPECT_EQ(report.targets[0].filesReplaced, 2);
  // The next pass finds nothing to do, and never walks the versions tree.
  fs.copied.clear();
  // Listing the versions tree itself as a source copies nothing from it.
  walk.RunTargets(WholeTrees({"C:\\Docs", "B:\\bk\\.Tessvale versions"}), kBackup);
  EXPECT_THAT(fs.copied, IsEmpty());
}

// Of 150 copies with time 100, the first 120 sources have time 200, and odd indexes sit in Sub.
// The 121 copies are those 120 plus the new C:\Other\x. Only with versions kept is a mass change
// reported, naming C:\Docs with the 120 changed files across it and its subfolder.
TEST_F(BackupWalkTest, AMassChangeIsFoundOnlyWithVersionsKept) {
  for (const char* f : {"C:\\Docs", "C:\\Docs\\Sub", "C:\\Other", "B:\\bk\\C", "B:\\bk\\C\\Docs",
                        "B:\\bk\\C\\Docs\\Sub"})
    fs.AddFolder(f);
  // 150 files, 120 of them changed, half of them in a subfolder; and an unchanged folder.
  for (int i = 0; i < 150; ++i) {
    std::string name = (i % 2 ? "C:\\Docs\\Sub\\f" : "C:\\Docs\\f") + std::to_string(i);
    fs.AddFile(name, i < 120 ? 200 : 100);
    // The mirror path drops the source's colon: "C" followed by the name from index 2.
    fs.AddFile("B:\\bk\\" + std::string("C") + name.substr(2), 100);
  }
  fs.AddFile("C:\\Other\\x", 100);
  for (bool keep : {false, true}) {
    // Each run works on its own copy of the same starting state.
    FakeFileSystem copy = fs;
    RecordingProgress seen;
    BackupWalk walk(copy, seen);
    walk.KeepVersions(keep);
    PassReport report = walk.RunTargets(WholeTrees({"C:\\Other", "C:\\Docs"}), kBackup);
    EXPECT_EQ(report.filesCopied, 121);
    EXPECT_EQ(report.massChange, keep ? std::optional(MassChange{"C:\\Docs", 120}) : std::nullopt);
  }
}

// Ransomware that writes each file anew under another name and deletes the original: new files
// beside copies whose sources are gone. New files alone are no change.
TEST_F(BackupWalkTest, AMassRenameIsAMassChangeNewFilesAloneAreNot) {
  struct Case {
    // The cases place the line between 100 and 101 renamed files. 150 new files with no gone
    // sources, or 30 renamed among 120 added, report nothing.
    const char* name;
    int renamed, added, deletedLongAgo;
    std::optional<MassChange> expected;
  } cases[] = {
      {"150 renamed", 150, 0, 0, MassChange{"C:\\Docs", 150}},
      {"150 photos imported", 0, 150, 0, std::nullopt},
      {"101 renamed among 200 files", 101, 0, 0, MassChange{"C:\\Docs", 101}},
      {"100 renamed", 100, 0, 0, std::nullopt},
      {"30 renamed, 120 added", 30, 120, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem drive;
    for (const char* f : {kBackup, "C:\\Docs", "B:\\bk\\C", "B:\\bk\\C\\Docs"}) drive.AddFolder(f);
    for (int i = 0; i < c.renamed; ++i) {
      // A rename is modelled as a copy under the old name whose source is gone, beside a source
      // under a new name.
      drive.AddFile("B:\\bk\\C\\Docs\\f" + std::to_string(i), 100);  // backed up before
      drive.AddFile("C:\\Docs\\f" + std::to_string(i) + ".locked", 200);
    }
    for (int i = 0; i < c.added; ++i) drive.AddFile("C:\\Docs\\new" + std::to_string(i), 200);
    // Only the 101 case gets 99 unchanged files with their copies, making 200 sources.
    if (c.renamed == 101)
      for (int i = 0; i < 99; ++i) {
        drive.AddFile("C:\\Docs\\kept" + std::to_string(i), 100);
        drive.AddFile("B:\\bk\\C\\Docs\\kept" + std::to_string(i), 100);
      }
    RecordingProgress seen;
    BackupWalk walk(drive, seen);
    walk.KeepVersions(true);
    PassReport report = walk.RunTargets(WholeTrees({"C:\\Docs"}), kBackup);
    EXPECT_EQ(report.massChange, c.expected);
  }
}

// The copy's name differs only in case and has the same time, so it counts as the source's copy
// and nothing is copied.
TEST_F(BackupWalkTest, CopiesAreLookedUpIgnoringCase) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\report.txt", 100);
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddFile("B:\\bk\\C\\Docs\\REPORT.TXT", 100);
  Pass({"C:\\Docs"});
  EXPECT_THAT(fs.copied, IsEmpty());
}

// The copy of a deleted source is neither removed nor counted as a copy.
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

TEST_F(BackupWalkTest, BackupFoldersSeenInTheirParentsListingAreNotMadeAgain) {
  for (const char* f : {"C:\\Docs", "C:\\Docs\\A", "C:\\Docs\\A\\Deep", "C:\\Docs\\B"})
    fs.AddFolder(f);
  Pass({"C:\\Docs"});
  // Counts only the second pass's folder creations.
  fs.folderCreations = 0;
  Pass({"C:\\Docs"});
  // Only the levels down to the listed folder; every folder below was seen as a plain folder.
  EXPECT_EQ(fs.folderCreations, 2);

  // A link planted in place of a backup folder is still refused.
  fs.AddFile("C:\\Docs\\A\\Deep\\new.txt", 100);
  fs.AddFolder("E:\\Elsewhere");
  fs.Remove("B:\\bk\\C\\Docs\\A\\Deep");
  // The mirror folder is replaced by a link to another drive. The pass reports LinkSkipped with
  // error 0 and writes nothing through it.
  fs.AddLink("B:\\bk\\C\\Docs\\A\\Deep", "E:\\Elsewhere");
  PassReport report = Pass({"C:\\Docs"});
  EXPECT_THAT(Failures(report),
              ElementsAre(Failure{FailureKind::LinkSkipped, "B:\\bk\\C\\Docs\\A\\Deep", 0}));
  EXPECT_EQ(fs.Find("E:\\Elsewhere\\new.txt"), nullptr);
}

// The source folder and its mirror are listed once each, not once per file.
TEST_F(BackupWalkTest, EachFolderAndItsCopyAreListedOnce) {
  fs.AddFolder("C:\\Docs");
  for (int i = 0; i < 50; ++i) fs.AddFile("C:\\Docs\\f" + std::to_string(i), 100);
  Pass({"C:\\Docs"});
  EXPECT_EQ(fs.listings, 2);
  EXPECT_EQ(fs.copied.size(), 50u);
}

// Left out by the switches, the patterns or as a temporary copy: not copied, not entered, not a
// failure, only counted.
TEST_F(BackupWalkTest, LeftOutItemsAreCountedNeitherCopiedNorEntered) {
  // The items cover files marked hidden, system, both, or neither, pattern matches, a folder
  // matched by pattern, and a temporary-copy name.
  auto build = [](FakeFileSystem& f) {
    f.AddFolder(kBackup);
    f.AddFolder("C:\\Docs");
    f.AddFile("C:\\Docs\\seen.txt", 100);
    f.AddFolder("C:\\Docs\\.git", /*hidden=*/true);
    f.AddFile("C:\\Docs\\.git\\config", 100);
    f.AddFile("C:\\Docs\\secret.txt", 100, "x", /*hidden=*/true);
    f.AddFile("C:\\Docs\\desktop.ini", 100, "x", /*hidden=*/true);
    f.MarkSystem("C:\\Docs\\desktop.ini");
    f.AddFile("C:\\Docs\\sys.dat", 100);
    f.MarkSystem("C:\\Docs\\sys.dat");
    f.AddFile("C:\\Docs\\~$report.docx", 100);
    f.AddFile("C:\\Docs\\report.docx", 100);
    f.AddFolder("C:\\Docs\\app");
    f.AddFolder("C:\\Docs\\app\\node_modules");
    f.AddFile("C:\\Docs\\app\\node_modules\\x.js", 100);
    f.AddFile("C:\\Docs\\~tv12-3.tmp", 100);
  };
  std::vector<std::string> patterns = DefaultLeaveOutPatterns();
  patterns.push_back("node_modules\\");
  struct Case {
    const char* name;
    LeaveOut rules;
    std::vector<std::string> copied;
    int leftOut;
  };
  // With defaults, system-marked files, ~$report.docx, node_modules and the temporary name are
  // left out, making 5. HiddenToo adds the hidden .git folder and secret.txt, making 7;
  // desktop.ini is both hidden and system and counts once. Without rules, only the temporary name
  // is left out.
  std::vector<Case> cases = {
      {"Defaults",
       LeaveOut(patterns, true, false),
       {"seen.txt", ".git\\config", "secret.txt", "report.docx"},
       5},
      {"HiddenToo", LeaveOut(patterns, true, true), {"seen.txt", "report.docx"}, 7},
      {"NothingButTemporaries",
       LeaveOut({}, false, false),
       {"seen.txt", ".git\\config", "secret.txt", "desktop.ini", "sys.dat", "~$report.docx",
        "report.docx", "app\\node_modules\\x.js"},
       1},
  };
  for (Case& c : cases) {
    FakeFileSystem fresh;
    build(fresh);
    BackupWalk walk(fresh, progress);
    walk.SetLeaveOut(c.rules);
    PassReport report = walk.RunTargets({{"C:\\Docs", true}}, kBackup);
    std::vector<std::string> copied;
    // sizeof "C:\\Docs" is 8 with the terminating NUL, so the substring also drops the backslash
    // after Docs.
    for (const auto& path : fresh.copied) copied.push_back(path.substr(sizeof "C:\\Docs"));
    EXPECT_THAT(copied, ::testing::UnorderedElementsAreArray(c.copied)) << c.name;
    EXPECT_EQ(report.leftOut, c.leftOut) << c.name;
    EXPECT_TRUE(report.Clean()) << c.name;
  }
}

// The source changed after its copy was made, but a pattern now leaves it out. The copy keeps its
// old time 100, and the file counts as left out once.
TEST_F(BackupWalkTest, APatternAddedLaterRemovesNothingFromTheBackup) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\report.docx", 100);
  Pass({"C:\\Docs"});
  fs.AddFile("C:\\Docs\\report.docx", 200);
  BackupWalk walk(fs, progress);
  walk.SetLeaveOut(LeaveOut({"*.docx"}, true, false));
  fs.copied.clear();
  PassReport report = walk.RunTargets({{"C:\\Docs", true}}, kBackup);
  EXPECT_THAT(fs.copied, IsEmpty());
  EXPECT_EQ(report.leftOut, 1);
  ASSERT_NE(fs.Find("B:\\bk\\C\\Docs\\report.docx"), nullptr);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\report.docx")->stamp.modified, 100);
}

// The backup folder sits inside a source and is also listed, in another case. Over three passes,
// only a.txt is copied, the mirror never holds itself, and only C:\Docs gets a label.
TEST_F(BackupWalkTest, TheBackupFolderIsNeverASource) {
  FakeFileSystem inside;
  inside.AddFolder("C:\\Docs");
  inside.AddFile("C:\\Docs\\a.txt", 100);
  inside.AddFolder("C:\\Docs\\BackUp");
  RecordingProgress seen;
  BackupWalk walk(inside, seen);
  for (int pass = 0; pass < 3; ++pass)
    walk.RunTargets(WholeTrees({"C:\\Docs", "c:\\docs\\backup"}), "C:\\Docs\\BackUp");
  EXPECT_THAT(inside.copied, ElementsAre("C:\\Docs\\a.txt"));
  EXPECT_EQ(inside.Find("C:\\Docs\\BackUp\\C\\Docs\\BackUp"), nullptr);
  for (const auto& label : seen.labels) EXPECT_EQ(label, ProgressText("C:\\Docs"));
}

// The drive root is both the source and the backup folder. The mirror at D:\D is not walked on the
// second pass, and the versions tree made on the third pass is not mirrored either.
TEST_F(BackupWalkTest, AWholeDriveAsBackupFolderStillBacksUpItsOtherFolders) {
  FakeFileSystem drive;
  drive.AddFolder("D:\\Docs");
  drive.AddFile("D:\\Docs\\a.txt", 100);
  RecordingProgress seen;
  BackupWalk walk(drive, seen);
  for (int pass = 0; pass < 2; ++pass) walk.RunTargets(WholeTrees({"D:\\"}), "D:\\");
  EXPECT_THAT(drive.copied, ElementsAre("D:\\Docs\\a.txt"));
  EXPECT_NE(drive.Find("D:\\D\\Docs\\a.txt"), nullptr);
  EXPECT_EQ(drive.Find("D:\\D\\D"), nullptr);  // the mirror is not walked into itself
  // Nor is the versions tree, made by a second pass that replaces a copy.
  drive.AddFile("D:\\Docs\\a.txt", 200);
  walk.KeepVersions(true);
  walk.RunTargets(WholeTrees({"D:\\"}), "D:\\");
  EXPECT_THAT(drive.versions,
              ElementsAre("D:\\.Tessvale versions\\D\\Docs\\" + VersionFileName("a.txt", 100)));
  EXPECT_EQ(drive.Find("D:\\D\\.Tessvale versions"), nullptr);
}

// Work is walked as a listed folder and again as a subfolder of Docs, hence its two labels, but
// w.txt is copied once.
TEST_F(BackupWalkTest, NestedListedFoldersAreBothWalkedAndTheSecondCopiesNothing) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Work");
  fs.AddFile("C:\\Docs\\Work\\w.txt", 100);
  Pass({"C:\\Docs", "C:\\Docs\\Work"});
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("C:\\Docs"), ProgressText("C:\\Docs\\Work"),
                                           ProgressText("C:\\Docs\\Work")));
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\Work\\w.txt"));
}

// Nothing is created, yet the walk still lists the sources: two folders are counted and one file
// seen. The missing folder is reported as one failure, with the fake's kPathNotFound.
TEST_F(BackupWalkTest, MissingBackupFolderStoresNothing) {
  FakeFileSystem noBackup;
  noBackup.AddFolder("C:\\Docs");
  noBackup.AddFolder("C:\\Docs\\Sub");
  noBackup.AddFile("C:\\Docs\\a.txt", 100);
  RecordingProgress seen;
  PassReport summary =
      BackupWalk(noBackup, seen).RunTargets(WholeTrees({"C:\\Docs"}), "B:\\missing");
  EXPECT_EQ(summary.folders, 2);
  EXPECT_EQ(summary.filesCopied, 0);
  EXPECT_EQ(summary.filesSeen, 1);
  // Told once for the pass, not once per folder or file.
  ASSERT_EQ(summary.failures.size(), 1u);
  EXPECT_EQ(summary.failures[0].kind, FailureKind::BackupFolderMissing);
  EXPECT_EQ(summary.failures[0].path, "B:\\missing");
  EXPECT_EQ(summary.failures[0].error, testing::kPathNotFound);
  EXPECT_EQ(noBackup.Find("B:\\missing"), nullptr);
  EXPECT_EQ(noBackup.Find("B:\\missing\\C"), nullptr);

  // With no folder listed nothing was left out: a fresh set-up's logon pass is clean.
  EXPECT_TRUE(BackupWalk(noBackup, seen).RunTargets(WholeTrees({}), "B:\\missing").Clean());
}

// Entries a hand-edited or damaged list may hold: each pass names them as failures (exit code 1
// for a Quick pass) instead of skipping them unseen, and still backs up the good ones.
TEST_F(BackupWalkTest, AListedFolderThatIsNotAFullPathIsAFailureOfEveryPass) {
  fs.AddFolder("Z:\\Docs");
  fs.AddFile("Z:\\Docs\\a.txt", 100);
  // Dot, drive-only, relative, drive-relative, padded, quoted and bare-server entries all count as
  // not full paths. None is trimmed or unquoted.
  const std::vector<std::string> bad = {
      ".", "C:", "src", "C:src", "  Z:\\Docs  ", "\"Z:\\Docs\"", "\\\\server"};
  std::vector<std::string> listed = bad;
  listed.push_back("Z:\\Docs");
  // Both passes report all seven again with error 0. Only Z:\Docs counts as a folder, and the exit
  // code marks the pass incomplete.
  for (int pass = 0; pass < 2; ++pass) {
    PassReport report = Pass(listed);
    std::vector<Failure> expected;
    for (const auto& entry : bad) expected.emplace_back(FailureKind::NotFullPath, entry, 0u);
    EXPECT_EQ(Failures(report), expected);
    EXPECT_EQ(report.folders, 1);
    EXPECT_EQ(PassExitCode(report), kExitIncomplete);
    EXPECT_EQ(NotBackedUpText(report), "7 folders could not be backed up.");
  }
  EXPECT_NE(fs.Find("B:\\bk\\Z\\Docs\\a.txt"), nullptr);
}

TEST_F(BackupWalkTest, ARelativeBackupFolderStoresNothing) {
  FakeFileSystem relative;
  relative.AddFolder("C:\\Docs");
  relative.AddFile("C:\\Docs\\a.txt", 100);
  // Even an existing folder does not make a relative backup path usable: nothing is copied and no
  // mirror folder appears.
  relative.AddFolder("bk");  // would resolve against whatever the current folder is
  RecordingProgress seen;
  PassReport summary = BackupWalk(relative, seen).RunTargets(WholeTrees({"C:\\Docs"}), "bk");
  EXPECT_EQ(summary.folders, 1);
  EXPECT_THAT(relative.copied, IsEmpty());
  EXPECT_EQ(relative.Find("bk\\C"), nullptr);
}

TEST_F(BackupWalkTest, ANetworkSourceNeverCreatesTheBackupFolder) {
  FakeFileSystem network;
  network.AddFolder("\\\\srv\\share");
  network.AddFile("\\\\srv\\share\\n.txt", 100);
  RecordingProgress seen;
  // With the backup folder missing, a network source neither creates it nor copies anything.
  BackupWalk(network, seen).RunTargets(WholeTrees({"\\\\srv\\share"}), "B:\\missing");
  EXPECT_EQ(network.Find("B:\\missing"), nullptr);
  EXPECT_THAT(network.copied, IsEmpty());

  network.AddFolder("B:\\bk");
  BackupWalk(network, seen).RunTargets(WholeTrees({"\\\\srv\\share"}), "B:\\bk");
  // A network path's mirror drops the leading backslashes: \\srv\share becomes srv\share.
  EXPECT_NE(network.Find("B:\\bk\\srv\\share\\n.txt"), nullptr);
}

// One failed copy adds one failure, and the next file is still copied.
TEST_F(BackupWalkTest, AFailedCopyIsCountedAndThePassGoesOn) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\locked.txt", 100);
  fs.AddFile("C:\\Docs\\free.txt", 100);
  fs.FailCopiesOf("C:\\Docs\\locked.txt");
  PassReport summary = Pass({"C:\\Docs"});
  EXPECT_EQ(summary.failures.size(), 1u);
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\free.txt"));
}

TEST_F(BackupWalkTest, AReadOnlyCopyIsLeftAsItIs) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\a.txt", 200, "new");
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 100, "old");
  fs.MakeReadOnly("B:\\bk\\C\\Docs\\a.txt");
  // A read-only copy of an outdated file is reported once and its content kept.
  EXPECT_EQ(Pass({"C:\\Docs"}).failures.size(), 1u);
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\a.txt")->content, "old");
}

TEST_F(BackupWalkTest, DriveRootAndMissingOrRelativeEntries) {
  fs.AddFile("D:\\top.txt", 100);
  // The drive root is mirrored under its letter. The missing C:\Gone still gets its mirror folders
  // and a label, while the relative and empty entries get neither.
  Pass({"D:\\", "C:\\Gone", "relative\\x", ""});
  EXPECT_THAT(fs.copied, ElementsAre("D:\\top.txt"));
  EXPECT_NE(fs.Find("B:\\bk\\D\\top.txt"), nullptr);
  // A listed folder that does not exist still gets its destination folders.
  EXPECT_NE(fs.Find("B:\\bk\\C\\Gone"), nullptr);
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("D:\\"), ProgressText("C:\\Gone")));
}

// Failures appear in the order the files are met, each with its own kind and error. busy changes
// on both tries, so no copy of it exists. saved changes once, so the second try copies its later
// content. fs.copied lists only the copies that succeeded.
TEST_F(BackupWalkTest, EachFailureIsToldWithItsKindPathAndErrorAndThePassGoesOn) {
  fs.AddFolder("C:\\Docs");
  for (const char* name : {"locked", "denied", "busy", "saved", "kept", "free"})
    fs.AddFile(std::string("C:\\Docs\\") + name, 200, name);
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddFile("B:\\bk\\C\\Docs\\kept", 100, "old");
  fs.MakeReadOnly("B:\\bk\\C\\Docs\\kept");
  fs.LockSource("C:\\Docs\\locked");
  fs.FailCopiesOf("C:\\Docs\\denied");
  fs.ChangeDuringCopies("C:\\Docs\\busy", 2);   // changes on both tries
  fs.ChangeDuringCopies("C:\\Docs\\saved", 1);  // changes once: the second try takes it
  PassReport report = Pass({"C:\\Docs"});
  EXPECT_THAT(Failures(report),
              ElementsAre(Failure{FailureKind::SourceInUse, "C:\\Docs\\locked", 32},
                          Failure{FailureKind::CopyFailed, "C:\\Docs\\denied", 5},
                          Failure{FailureKind::SourceChanged, "C:\\Docs\\busy", 0},
                          Failure{FailureKind::ReadOnlyCopyKept, "C:\\Docs\\kept", 0}));
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\saved", "C:\\Docs\\free"));
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\saved")->content, "saved+");  // the version after the save
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\busy"), nullptr);
  EXPECT_EQ(report.filesSeen, 6);
  EXPECT_EQ(report.filesCopied, 2);
}

TEST_F(BackupWalkTest, FoldersThatCannotBeListedOrMadeAreToldOnce) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Sub");
  fs.AddFile("C:\\Docs\\Sub\\a.txt", 100);
  fs.AddFolder("B:\\bk\\C");
  // A file blocks C:\Docs's mirror folder. That is reported once even though Sub lies below it,
  // and Sub's file is not copied.
  fs.AddFile("B:\\bk\\C\\Docs", 100);  // a file where the copies' folder belongs
  PassReport report = Pass({"C:\\Docs", "C:\\Gone"});
  EXPECT_THAT(Failures(report),
              ElementsAre(Failure{FailureKind::FolderNotMade, "B:\\bk\\C\\Docs", 5},
                          Failure{FailureKind::FolderNotListed, "C:\\Gone", 3}));
  // Docs, Sub and the unlistable Gone are all counted as folders.
  EXPECT_EQ(report.folders, 3);
}

TEST_F(BackupWalkTest, ABackupFolderGoneInMidPassIsToldOnceAndNothingMoreIsTried) {
  fs.AddFolder("C:\\Docs");
  for (int i = 0; i < 3; ++i) fs.AddFile("C:\\Docs\\f" + std::to_string(i), 100);
  int tries = 0;
  // Removing the backup before the second copy must end all copying. The third file is still seen
  // but never tried.
  fs.beforeCopy = [&] {
    if (++tries == 2) fs.Remove(kBackup);  // the drive is unplugged
  };
  PassReport report = Pass({"C:\\Docs"});
  EXPECT_THAT(Failures(report),
              ElementsAre(Failure{FailureKind::BackupFolderUnreachable, kBackup, 3}));
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(report.filesSeen, 3);
}

TEST_F(BackupWalkTest, AnotherFolderInTheBackupFoldersPlaceIsNotWrittenTo) {
  fs.AddFolder("C:\\Docs");
  for (int i = 0; i < 3; ++i) fs.AddFile("C:\\Docs\\f" + std::to_string(i), 100);
  int tries = 0;
  // An empty folder now stands at the backup path. The walk must tell it from the folder it began
  // with, so nothing lands in it.
  fs.beforeCopy = [&] {
    if (++tries != 1) return;
    fs.Remove(kBackup);  // a stick pulled out leaves its mount point, an empty folder
    fs.AddFolder(kBackup);
  };
  PassReport report = Pass({"C:\\Docs"});
  EXPECT_THAT(Failures(report),
              ElementsAre(Failure{FailureKind::BackupFolderUnreachable, kBackup, 3}));
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\f1"), nullptr);
}

// Drive-relative and relative backup paths are not full paths, and a file at the backup path
// counts as missing. Each case reports one failure and creates no folder.
TEST_F(BackupWalkTest, ABackupFolderThatIsNoFullPathOrAFileStoresNothing) {
  struct Case {
    const char* backUpPath;
    FailureKind kind;
  } cases[] = {
      {"B:", FailureKind::BackupFolderNotFullPath},  // the current folder of drive B
      {"bk", FailureKind::BackupFolderNotFullPath},
      {"B:bk", FailureKind::BackupFolderNotFullPath},
      {"B:\\file", FailureKind::BackupFolderMissing},
  };
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\a.txt", 100);
  fs.AddFile("B:\\file", 100);
  for (const auto& c : cases) {
    PassReport report = BackupWalk(fs, progress).RunTargets(WholeTrees({"C:\\Docs"}), c.backUpPath);
    ASSERT_EQ(report.failures.size(), 1u) << c.backUpPath;
    EXPECT_EQ(report.failures[0].kind, c.kind) << c.backUpPath;
    EXPECT_EQ(report.filesCopied, 0) << c.backUpPath;
    EXPECT_EQ(fs.folderCreations, 0) << c.backUpPath;
  }
}

// A medium keeping no times adds a note to the first pass. Later passes compare by size: a copy
// stamped with the medium's own time 5 is left alone, while a size change is copied.
TEST_F(BackupWalkTest, AMediumThatKeepsNoTimesIsToldAndComparedBySize) {
  fs.medium = {2 * kTicksPerSecond, false, false};
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\a.txt", 100, "one");
  PassReport first = Pass({"C:\\Docs"});
  EXPECT_EQ(first.filesCopied, 1);
  EXPECT_THAT(first.notes, ElementsAre(::testing::HasSubstr("keeps no file times")));
  fs.AddFile("B:\\bk\\C\\Docs\\a.txt", 5, "one");  // the medium's own time on the copy
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 0);
  fs.AddFile("C:\\Docs\\a.txt", 100, "one!");
  EXPECT_EQ(Pass({"C:\\Docs"}).filesCopied, 1);
}

TEST_F(BackupWalkTest, NamesDifferingOnlyInCaseKeepTheFirstAndTellTheOther) {
  // On a case-sensitive source, the first name met wins; a name differing only in case is reported
  // as CaseClash on every pass. SUB's file is never entered, and only Report.txt's content reaches
  // the mirror.
  FakeFileSystem linux(/*caseSensitive=*/true);
  linux.AddFolder(kBackup);
  linux.AddFolder("Z:\\Docs");
  linux.AddFile("Z:\\Docs\\Report.txt", 100, "first");
  linux.AddFile("Z:\\Docs\\report.txt", 200, "second");
  linux.AddFolder("Z:\\Docs\\Sub");
  linux.AddFile("Z:\\Docs\\Sub\\s.txt", 100);
  linux.AddFolder("Z:\\Docs\\SUB");
  linux.AddFile("Z:\\Docs\\SUB\\S.txt", 100);
  RecordingProgress seen;
  BackupWalk walk(linux, seen);
  for (int pass = 0; pass < 2; ++pass) {
    PassReport report = walk.RunTargets(WholeTrees({"Z:\\Docs"}), kBackup);
    EXPECT_THAT(Failures(report),
                ElementsAre(Failure{FailureKind::CaseClash, "Z:\\Docs\\report.txt", 0},
                            Failure{FailureKind::CaseClash, "Z:\\Docs\\SUB", 0}));
  }
  EXPECT_THAT(linux.copied, ElementsAre("Z:\\Docs\\Report.txt", "Z:\\Docs\\Sub\\s.txt"));
  EXPECT_EQ(linux.Find("B:\\bk\\Z\\Docs\\Report.txt")->content, "first");
}

// Only Photos is followed. The way back from E:\Photos to C:\Docs, the links up to an ancestor or
// to the folder itself, and both links into the backup are skipped without a failure. The broken
// link is reported as a folder that could not be listed.
TEST_F(BackupWalkTest, LinkedFoldersAreFollowedButNeverInCirclesOrIntoTheBackup) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Sub");
  fs.AddFolder("E:\\Photos");
  fs.AddFile("E:\\Photos\\p.jpg", 100);
  fs.AddLink("E:\\Photos\\back", "C:\\Docs");    // round again through two links
  fs.AddLink("C:\\Docs\\Photos", "E:\\Photos");  // followed: its files are backed up
  fs.AddLink("C:\\Docs\\Sub\\up", "C:\\Docs");   // a loop to an ancestor
  fs.AddLink("C:\\Docs\\Sub\\self", "C:\\Docs\\Sub");
  fs.AddLink("C:\\Docs\\copies", "B:\\bk\\C");  // into the backup
  fs.AddLink("C:\\Docs\\backup", kBackup);
  fs.AddLink("C:\\Docs\\broken", "C:\\Nowhere");
  PassReport report = Pass({"C:\\Docs"});
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("C:\\Docs"), ProgressText("C:\\Docs\\Sub"),
                                           ProgressText("C:\\Docs\\Photos")));
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\Photos\\p.jpg"));
  EXPECT_NE(fs.Find("B:\\bk\\C\\Docs\\Photos\\p.jpg"), nullptr);
  EXPECT_THAT(Failures(report),
              ElementsAre(Failure{FailureKind::FolderNotListed, "C:\\Docs\\broken", 3}));
}

// Sub's mirror is a link to another drive, so nothing under Sub is written. Sub's and Deep's files
// are still counted as seen, making three.
TEST_F(BackupWalkTest, ALinkInsideTheBackupTreeIsNeverWrittenThrough) {
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\top.txt", 100);
  fs.AddFolder("C:\\Docs\\Sub");
  fs.AddFile("C:\\Docs\\Sub\\s.txt", 100);
  fs.AddFolder("C:\\Docs\\Sub\\Deep");
  fs.AddFile("C:\\Docs\\Sub\\Deep\\d.txt", 100);
  fs.AddFolder("E:\\Elsewhere");
  fs.AddFile("E:\\Elsewhere\\s.txt", 50, "not a backup copy");
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddLink("B:\\bk\\C\\Docs\\Sub", "E:\\Elsewhere");
  PassReport report = Pass({"C:\\Docs"});
  EXPECT_THAT(Failures(report),
              ElementsAre(Failure{FailureKind::LinkSkipped, "B:\\bk\\C\\Docs\\Sub", 0}));
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\top.txt"));
  EXPECT_EQ(fs.Find("E:\\Elsewhere\\s.txt")->content, "not a backup copy");
  EXPECT_EQ(fs.Find("E:\\Elsewhere\\Deep"), nullptr);
  EXPECT_EQ(report.filesSeen, 3);
}

TEST_F(BackupWalkTest, TheBackupFolderIsRecognisedHoweverItIsSpelled) {
  fs.AddFile("B:\\top.txt", 100);
  // B:\BK~1 links to the backup folder, so a spelling through it must still be recognised as the
  // backup.
  fs.AddLink("B:\\BK~1", kBackup);  // what a short name or a junction amounts to
  const char* spellings[] = {"B:\\bk\\.", "B:/bk",    "b:\\BK",  "B:\\x\\..\\bk",
                             "B:\\bk\\",  "B:\\\\bk", "B:\\BK~1"};
  for (const char* backup : spellings) {
    FakeFileSystem drive = fs;
    RecordingProgress seen;
    BackupWalk walk(drive, seen);
    for (int pass = 0; pass < 2; ++pass) {
      PassReport report = walk.RunTargets(WholeTrees({"B:\\", "B:/bk/", "b:\\BK~1\\B"}), backup);
      EXPECT_THAT(Failures(report), IsEmpty()) << backup;
    }
    EXPECT_THAT(drive.copied, ElementsAre("B:\\top.txt")) << backup;
    EXPECT_NE(drive.Find("B:\\bk\\B\\top.txt"), nullptr) << backup;
    EXPECT_EQ(drive.Find("B:\\bk\\B\\bk"), nullptr) << backup;
    EXPECT_THAT(seen.labels, ::testing::Each(ProgressText("B:\\"))) << backup;
  }
}

// Forward slashes and a trailing slash in a listed entry are accepted.
TEST_F(BackupWalkTest, ForwardSlashesInListEntries) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Sub");
  fs.AddFile("C:\\Docs\\Sub\\a.txt", 100);
  EXPECT_EQ(Pass({"C:/Docs/"}).filesCopied, 1);
  EXPECT_NE(fs.Find("B:\\bk\\C\\Docs\\Sub\\a.txt"), nullptr);
}

TEST_F(BackupWalkTest, LeftoverTemporaryCopiesOfEndedWritersAreRemovedWhereThePassWrites) {
  // The three names differ only in the arguments shown. Only the writers listed in deadWriters
  // below count as ended.
  const std::string ended = TemporaryFileName({5, 0x10, 100}, 2);
  const std::string running = TemporaryFileName({5, 0x20, 100}, 3);
  const std::string usersOwn = TemporaryFileName({5, 0x10, 100}, 1);
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\~tv10-1.tmp", 100, "a user's own file");
  fs.AddFile("C:\\Docs\\" + usersOwn, 100, "a user's own file");
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  // A leftover shows whether or not the medium kept the hidden attribute it was made with; a
  // name of the older form counts only when hidden, as such copies were.
  struct Leftover {
    std::string name;
    bool hidden;
  } leftovers[] = {{ended, false},         {running, true},     {"~tv10-2.tmp", true},
                   {"~tv10-3.tmp", false}, {"~tvzz.tmp", true}, {"~tv10-2.tmp.txt", true}};
  for (const auto& l : leftovers) fs.AddFile("B:\\bk\\C\\Docs\\" + l.name, 100, "x", l.hidden);
  // Copies of the user's own files of such names stay, whatever their writer.
  fs.AddFile("B:\\bk\\C\\Docs\\~tv10-1.tmp", 100, "a user's own file", true);
  fs.AddFile("B:\\bk\\C\\Docs\\" + usersOwn, 100, "a user's own file");
  // Writers counted as ended. The one behind `running` is not among them.
  fs.deadWriters = {0x10, 0x4};
  Pass({"C:\\Docs"});
  // Only two are removed. The first is the new-form leftover of an ended writer, even though it is
  // not hidden. The second is the hidden older-form name. Mirror files whose source holds the same
  // name stay.
  EXPECT_THAT(fs.removed, ::testing::UnorderedElementsAre("B:\\bk\\C\\Docs\\" + ended,
                                                          "B:\\bk\\C\\Docs\\~tv10-2.tmp"));
  EXPECT_NE(fs.Find("B:\\bk\\C\\Docs\\" + running), nullptr);  // its writer still runs
  EXPECT_NE(fs.Find("B:\\bk\\C\\Docs\\~tv10-3.tmp"), nullptr);
  EXPECT_EQ(fs.Find("C:\\Docs\\~tv10-1.tmp")->content, "a user's own file");
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\~tv10-1.tmp")->content, "a user's own file");
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\" + usersOwn)->content, "a user's own file");
}

// A copy written over its target in place and cut short carries the time its write ended, newer
// than its source; only the note left beside it tells. Such a copy is made again, and the part
// of a copy under the name is no version worth keeping.
TEST_F(BackupWalkTest, ACopyCutShortWhileWrittenInPlaceIsCopiedAgainAndNotKeptAsAVersion) {
  // The notes map a temporary name to the target written in place, matched ignoring case.
  // report.docx's copy, at 200, is newer than its source but is copied again, and its partial
  // content is not kept as a version. plan.txt's note has a running writer, so it is left.
  const std::string note = TemporaryFileName({5, 0x10, 100}, 7);
  const std::string stillWriting = TemporaryFileName({5, 0x20, 100}, 8);
  fs.AddFolder("C:\\Docs");
  fs.AddFile("C:\\Docs\\report.docx", 100, "all of it");
  fs.AddFile("C:\\Docs\\plan.txt", 100, "all of the plan");
  fs.AddFolder("B:\\bk\\C");
  fs.AddFolder("B:\\bk\\C\\Docs");
  fs.AddFile("B:\\bk\\C\\Docs\\report.docx", 200, "all o");
  fs.AddFile("B:\\bk\\C\\Docs\\plan.txt", 100, "all of the plan");
  fs.AddFile("B:\\bk\\C\\Docs\\" + note, 150, "note");
  fs.AddFile("B:\\bk\\C\\Docs\\" + stillWriting, 150, "note");
  fs.cutShortInPlace = {{"B:\\bk\\C\\Docs\\" + note, "REPORT.docx"},
                        {"B:\\bk\\C\\Docs\\" + stillWriting, "plan.txt"}};
  fs.deadWriters = {0x10};  // the second note's writer is still at it
  RecordingProgress seen;
  BackupWalk walk(fs, seen);
  walk.KeepVersions(true);
  PassReport report = walk.RunTargets(WholeTrees({"C:\\Docs"}), kBackup);
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(fs.Find("B:\\bk\\C\\Docs\\report.docx")->content, "all of it");
  EXPECT_THAT(fs.versions, ::testing::IsEmpty());
  // A write in place another pass is still making is left to it.
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\report.docx"));
  EXPECT_NE(fs.Find("B:\\bk\\C\\Docs\\" + stillWriting), nullptr);
}

// Killed while it wrote in place, then the source deleted: the part of a copy under the name must
// never pass for the file's backup copy, which a restore would hand back as whole.
TEST_F(BackupWalkTest, ACopyCutShortWhoseSourceIsGoneIsNeverLeftAsTheCurrentCopy) {
  // With a version kept, the newest one, holding the whole content, is put back as the current
  // copy. Without one, the partial copy is moved into the versions tree and no current copy
  // remains. Either way the failure is reported once.
  const std::string note = TemporaryFileName({5, 0x10, 100}, 7);
  const std::string versions = "B:\\bk\\.Tessvale versions\\C\\Docs";
  const int64_t good = 13'300'000'000 * kTicksPerSecond;
  struct Case {
    const char* name;
    bool versionKept;  // the last good copy was kept as a version before the write began
    FailureKind told;
    const char* current;  // what the backup copy holds after the pass; empty: none
  } cases[] = {{"a good version", true, FailureKind::CutShortPutBack, "all of it"},
               {"no version", false, FailureKind::CutShortKeptDamaged, ""}};
  for (const auto& c : cases) {
    FakeFileSystem media;
    media.AddFolder(kBackup);
    media.AddFolder("C:\\Docs");
    media.AddFile("C:\\Docs\\plan.txt", 100, "plan");
    media.AddFolder("B:\\bk\\C");
    media.AddFolder("B:\\bk\\C\\Docs");
    media.AddFile("B:\\bk\\C\\Docs\\plan.txt", 100, "plan");
    media.AddFile("B:\\bk\\C\\Docs\\report.docx", kCutShortTicks, "all o");
    media.AddFile("B:\\bk\\C\\Docs\\" + note, 150, "note");
    if (c.versionKept) {
      media.AddFolder("B:\\bk\\.Tessvale versions");
      media.AddFolder("B:\\bk\\.Tessvale versions\\C");
      media.AddFolder(versions);
      // An older version exists beside the good one, so the case shows that the newest is the one
      // put back.
      media.AddFile(versions + "\\" + VersionFileName("report.docx", good - kTicksPerDay),
                    good - kTicksPerDay, "older");
      media.AddFile(versions + "\\" + VersionFileName("report.docx", good), good, "all of it");
    }
    media.cutShortInPlace = {{"B:\\bk\\C\\Docs\\" + note, "report.docx"}};
    media.deadWriters = {0x10};
    RecordingProgress seen;
    BackupWalk walk(media, seen);
    walk.KeepVersions(true);
    PassReport report = walk.RunTargets(WholeTrees({"C:\\Docs"}), kBackup);
    EXPECT_THAT(Failures(report), ElementsAre(Failure{c.told, "C:\\Docs\\report.docx", 0}))
        << c.name;
    const auto* current = media.Find("B:\\bk\\C\\Docs\\report.docx");
    // An empty expected string means no current copy should exist.
    if (*c.current)
      ASSERT_TRUE(current && current->content == c.current) << c.name;
    else
      EXPECT_EQ(current, nullptr) << c.name;
    if (!c.versionKept) {
      ASSERT_EQ(media.versions.size(), 1u) << c.name;
      EXPECT_EQ(media.Find(media.versions[0])->content, "all o") << c.name;  // kept, not lost
    }
    // Told once: the next pass finds nothing more to say.
    EXPECT_TRUE(walk.RunTargets(WholeTrees({"C:\\Docs"}), kBackup).Clean()) << c.name;
  }
}

TEST_F(BackupWalkTest, AStopRequestEndsThePassBetweenFiles) {
  fs.AddFolder("C:\\Docs");
  fs.AddFolder("C:\\Docs\\Sub");
  for (const char* name : {"a", "b", "c", "d"}) fs.AddFile(std::string("C:\\Docs\\") + name, 100);
  progress = {};
  // RecordingProgress asks to stop after its fourth yield. The stop is honoured between files, so
  // c and d are never copied and Sub is never labelled.
  progress.stopAfter = 4;  // the folder, Sub, a and b go ahead
  PassReport report = BackupWalk(fs, progress).RunTargets(WholeTrees({"C:\\Docs"}), kBackup);
  EXPECT_TRUE(report.stopped);
  EXPECT_THAT(fs.copied, ElementsAre("C:\\Docs\\a", "C:\\Docs\\b"));
  EXPECT_THAT(progress.labels, ElementsAre(ProgressText("C:\\Docs")));
}

}  // namespace
}  // namespace tv
