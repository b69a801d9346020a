/*
 * Pins down the backup's pure path rules with tables of cases: where a source's copy goes and the
 * folders leading to it, when one path lies in another, how a path is tidied, how temporary names
 * are read back, and which paths count as full. Each table streams the failing row's input, so a
 * mismatch names its row.
 */
#include "backup/backup_paths.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// The copy's folder is the backup folder, one "\", the drive letter and the rest of the source, so
// "c:\BackUp" with "C:\Docs\Work" gives "c:\BackUp\C\Docs\Work".
TEST(DestinationFolder, DriveLetterThenThePathBelowTheDrive) {
  struct Case {
    const char* backUpPath;
    const char* source;
    const char* expected;
  } cases[] = {
      {"c:\\BackUp", "C:\\Docs\\Work", "c:\\BackUp\\C\\Docs\\Work"},
      {"c:\\BackUp", "C:\\Docs", "c:\\BackUp\\C\\Docs"},
      {"c:\\BackUp", "d:\\lower", "c:\\BackUp\\d\\lower"},    // the letter keeps its case
      {"c:\\BackUp", "C:\\", "c:\\BackUp\\C\\"},              // drive root
      {"c:\\BackUp\\", "C:\\Docs", "c:\\BackUp\\\\C\\Docs"},  // always one "\" added
      {"Z:\\bk", "Z:\\tmp\\A & B", "Z:\\bk\\Z\\tmp\\A & B"},
      {"Z:\\bk", "E:\\Фото\\日本", "Z:\\bk\\E\\Фото\\日本"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DestinationFolder(c.backUpPath, c.source), c.expected) << c.source;
}

// Levels start at the drive-letter folder, not at the backup folder, so the drive root "C:\"
// yields "B:\bk\C" and then "B:\bk\C\".
TEST(DestinationLevels, OneFolderPerLevelBelowTheBackupFolder) {
  struct Case {
    const char* source;
    std::vector<std::string> expected;
  } cases[] = {
      {"C:\\Docs\\Work\\Q1",
       {"B:\\bk\\C", "B:\\bk\\C\\Docs", "B:\\bk\\C\\Docs\\Work", "B:\\bk\\C\\Docs\\Work\\Q1"}},
      {"C:\\Docs", {"B:\\bk\\C", "B:\\bk\\C\\Docs"}},
      {"C:\\", {"B:\\bk\\C", "B:\\bk\\C\\"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DestinationLevels("B:\\bk", c.source), c.expected) << c.source;
    EXPECT_EQ(DestinationLevels("B:\\bk", c.source).back(), DestinationFolder("B:\\bk", c.source));
  }
}

// Containment goes by whole names, so "BackUpOld" is not inside "BackUp". Doubled, forward or
// trailing separators don't matter, and an empty folder contains nothing.
TEST(IsSameOrInside, CaseAndSeparatorSpellingIgnored) {
  struct Case {
    const char* path;
    const char* folder;
    bool expected;
  } cases[] = {
      {"C:\\Docs\\BackUp", "c:\\docs\\backup", true},
      {"C:\\Docs\\BackUp\\C\\Docs", "c:\\docs\\backup", true},
      {"C:\\Docs\\BackUp", "C:\\Docs\\BackUp\\", true},
      {"C:/Docs/BackUp/x", "C:\\Docs\\BackUp", true},
      {"C:\\Docs\\\\BackUp", "C:\\Docs\\BackUp", true},
      {"C:\\Docs\\BackUpOld", "C:\\Docs\\BackUp", false},
      {"C:\\Docs", "C:\\Docs\\BackUp", false},
      {"D:\\Docs\\BackUp", "C:\\Docs\\BackUp", false},
      {"C:\\ФОТО\\x", "c:\\фото", true},
      {"C:\\Docs", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsSameOrInside(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
}

// Worked out from the text alone: "." and ".." collapse, doubled and trailing separators go, so a
// drive root comes out as "D:".
TEST(NormalPath, TheSystemsSpellingWithoutAskingIt) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"B:/x/../bk/.", "B:\\bk"},
      {"D:\\", "D:"},
      {"C:\\Docs\\\\Work\\", "C:\\Docs\\Work"},
      {"C:\\dir.\\a", "C:\\dir.\\a"},
      {"\\\\srv\\share\\.", "\\\\srv\\share"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalPath(c.path), c.expected) << c.path;
}

// A name made by TemporaryFileName gives back its first argument. Every other listed name breaks
// that pattern in one way and must give nullopt.
TEST(TemporaryFileWriter, OnlyNamesOfTheCopysOwnPattern) {
  EXPECT_EQ(TemporaryFileWriter(TemporaryFileName(0x1a2c, 0x3f)), 0x1a2cu);
  EXPECT_EQ(TemporaryFileWriter(TemporaryFileName(0xfffffff0, 1)), 0xfffffff0u);
  for (const char* other :
       {"~tv1a2c.tmp", "~tv-1.tmp", "~tv1-.tmp", "~tv1-2.tmp.txt", "x~tv1-2.tmp", "~tv1g-2.tmp",
        "~tv123456789-1.tmp", "~TV1-2.TMP", "report.tmp"})
    EXPECT_EQ(TemporaryFileWriter(other), std::nullopt) << other;
}

// A drive letter with either separator, or a server with a share. Drive-relative, rooted-only,
// "\\?\" and "\\.\" forms, and a leading space or quote, are refused.
TEST(IsFullPath, DriveOrNetworkPathsOnly) {
  struct Case {
    const char* source;
    bool expected;
  } cases[] = {
      {"C:\\Docs", true},
      {"c:\\", true},
      {"\\\\server\\share", true},
      {"Docs", false},
      {"C:", false},
      {"C:Docs", false},
      {"", false},
      {"\\Docs", false},
      {"1:\\x", false},
      {"\\\\\\x", false},
      {"\\\\server", false},
      {"\\\\server\\", false},
      {"\\\\?\\C:\\x", false},
      {"\\\\.\\C:", false},
      {"C:/Docs", true},
      {" C:\\Docs", false},
      {"\"C:\\Docs\"", false},
      {".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullPath(c.source), c.expected) << c.source;
}

// A bare "D:" passes here although IsFullPath refuses "C:".
TEST(IsUsableBackupFolder, ADriveOrNetworkPathOnly) {
  struct Case {
    const char* backUpPath;
    bool expected;
  } cases[] = {
      {"c:\\BackUp", true}, {"D:", true},      {"D:\\", true},      {"\\\\srv\\share", true},
      {"", false},          {"BackUp", false}, {"\\BackUp", false}, {"C:BackUp", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsUsableBackupFolder(c.backUpPath), c.expected) << '"' << c.backUpPath << '"';
}

// Unlike DestinationFolder, no separator is added after one already there.
TEST(JoinPath, OneSeparatorBetween) {
  EXPECT_EQ(JoinPath("C:\\Docs", "a.txt"), "C:\\Docs\\a.txt");
  EXPECT_EQ(JoinPath("C:\\", "a.txt"), "C:\\a.txt");
}

}  // namespace
}  // namespace tv
