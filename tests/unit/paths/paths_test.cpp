/*
 * Checks the path helpers that map a source folder into the backup folder, compare and normalise
 * Windows paths, and name, parse and judge temporary copies. The destination tests tie
 * DestinationLevels to DestinationFolder: the last level must equal the full destination. The
 * temporary-file tests round-trip a writer through TemporaryFileName and TemporaryFileWriter,
 * accept two older name forms and reject other spellings. TemporaryIsAbandoned and LeftoverWriter
 * then decide from a parsed writer whether a copy is left over. The remaining tests pin down which
 * strings count as full paths and usable backup folders, how names match patterns, and how a path
 * splits into parent and name.
 */
#include "paths/paths.h"

#include <gtest/gtest.h>
#include <set>

namespace tv {
namespace {

// The destination is the backup path, one "\", the drive letter without its colon, then the rest
// of the source. For example, "c:\BackUp" with "C:\Docs\Work" gives "c:\BackUp\C\Docs\Work". A
// trailing "\" on the backup path is not trimmed, so that case yields a doubled separator.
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

// Each level adds one more component below the backup folder, starting with the drive-letter
// folder. For a drive root the last level keeps its trailing "\", just as DestinationFolder does.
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
    // The last level must be exactly DestinationFolder's result, so creating the levels in order
    // ends at the folder the copies go to.
    EXPECT_EQ(DestinationLevels("B:\\bk", c.source).back(), DestinationFolder("B:\\bk", c.source));
  }
}

// Matching is by whole components, so "BackUpOld" is not inside "BackUp" although its text starts
// with it. Case is folded, Cyrillic included; "/" equals "\"; doubled and trailing separators
// don't count; an empty folder contains nothing.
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

// The cases show "." and ".." resolved, "/" turned into "\", and doubled and trailing separators
// dropped, so a drive root "D:\" becomes "D:". A dot ending a component ("dir.") is kept, and a
// network root keeps its leading "\\".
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

TEST(TemporaryFileWriter, OnlyNamesOfTheCopysOwnPattern) {
  // The second writer takes values near the top of each field's range, so the round trip is
  // checked at full field width.
  const TemporaryWriter writers[] = {{0x9e3779b9, 0x1a2c, 1'800'000'000, 0x51},
                                     {1, 0xfffffff0, 0xffffffff, 0xffff}};
  for (const auto& writer : writers) {
    // The serial 0x3f goes into the name but is not part of the writer that TemporaryFileWriter
    // returns.
    std::string name = TemporaryFileName(writer, 0x3f);
    EXPECT_EQ(TemporaryFileWriter(name), writer) << name;
    EXPECT_TRUE(IsTemporaryFileName(name));
  }
  // In the current form the name is "~tv" and the fields in hex, the first padded to eight digits,
  // joined by "-". A further "-" then leads into the random part.
  EXPECT_TRUE(TemporaryFileName({0x12, 0x1a2c, 0x6b49d200}, 0x3f)
                  .starts_with("~tv00000012-1a2c-6b49d200-3f-"));
  // Names made before the random part.
  EXPECT_EQ(TemporaryFileWriter("~tv00000012-1a2c-6b49d200-3f.tmp"),
            (TemporaryWriter{0x12, 0x1a2c, 0x6b49d200}));
  // Names of the older form: process and serial only.
  EXPECT_EQ(TemporaryFileWriter("~tv1a2c-3f.tmp"), (TemporaryWriter{0, 0x1a2c, 0}));
  // The rejected names have the wrong number of fields, an empty or non-hex field, a field that is
  // too long, another letter case, or text before "~tv" or after ".tmp".
  for (const char* other :
       {"~tv1a2c.tmp", "~tv-1.tmp", "~tv1-.tmp", "~tv1-2.tmp.txt", "x~tv1-2.tmp", "~tv1g-2.tmp",
        "~tv123456789-1.tmp", "~TV1-2.TMP", "report.tmp", "~tv1-2-3.tmp", "~tv0-1-2-3.tmp",
        "~tv1-2-3-4-5-6.tmp", "~tv1--3-4.tmp", "~tv1-2-3-4-123456789.tmp"})
    EXPECT_FALSE(TemporaryFileWriter(other)) << other;
}

// Computers cloned from one image have one machine number, and may meet on a process id and a
// second: their temporary copies in one shared folder must still have names of their own. Each
// process draws its own tag, and a random part follows it.
TEST(TemporaryFileName, UniqueForTheSameWriterSerialAndSecond) {
  std::set<std::string> names;
  // One hundred tags, with every other value equal, must give one hundred distinct names, and each
  // name must parse back to the writer with its own tag.
  for (uint32_t tag = 1; tag <= 100; ++tag) {
    const TemporaryWriter clone{0x9e3779b9, 0x1a2c, 1'800'000'000, tag};
    std::string name = TemporaryFileName(clone, 0);
    names.insert(name);
    EXPECT_EQ(TemporaryFileWriter(name), clone) << name;
  }
  EXPECT_EQ(names.size(), 100u);
  // One process's tag stays; the random part after it keeps its names apart too.
  EXPECT_EQ(ThisProcessTag(), ThisProcessTag());
  EXPECT_GE(ThisProcessTag(), 1u);
  EXPECT_LE(ThisProcessTag(), 0xffffu);
  std::set<std::string> own;
  const TemporaryWriter self{0x9e3779b9, 0x1a2c, 1'800'000'000, ThisProcessTag()};
  // The writer and serial are the same in all twenty names, so only the random part can tell them
  // apart. Requiring more than fifteen distinct names leaves room for a chance repeat.
  for (int i = 0; i < 20; ++i) own.insert(TemporaryFileName(self, 0));
  EXPECT_GT(own.size(), 15u);
}

// A copy from this machine is abandoned when its writer has ended, or has run longer than
// kTemporaryCopyLifetime (named day here). For another machine only age counts, and a copy exactly
// one lifetime old is still live. Older-form names parse with zero machine and time, so only
// whether the writer may be running decides.
TEST(TemporaryIsAbandoned, OnlyWhenItCannotBeALivePassCopy) {
  constexpr uint32_t kHere = 7, kThere = 9;
  constexpr int64_t now = 1'800'000'000, day = kTemporaryCopyLifetime;
  struct Case {
    const char* name;
    TemporaryWriter writer;
    bool writerMayBeRunning;
    bool abandoned;
  } cases[] = {
      {"ours, writer ended", {kHere, 0x40, now - 5}, false, true},
      {"ours, writer running", {kHere, 0x40, now - 5}, true, false},
      {"ours, running for longer than any copy takes", {kHere, 0x40, now - day - 1}, true, true},
      // Another computer's process ids mean nothing here: only the age tells.
      {"another computer's, fresh", {kThere, 0x40, now - 5}, false, false},
      {"another computer's, a day old", {kThere, 0x40, now - day}, false, false},
      {"another computer's, older than a day", {kThere, 0x40, now - day - 1}, false, true},
      {"older name, writer ended", {0, 0x40, 0}, false, true},
      {"older name, writer running", {0, 0x40, 0}, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TemporaryIsAbandoned(c.writer, kHere, c.writerMayBeRunning, now), c.abandoned)
        << c.name;
}

// A full path is a letter drive with a separator ("/" counts) or "\\server\share" with both parts.
// Relative, drive-relative and rootless paths, digit drives, device and "\\?\" forms, and paths
// with leading spaces or quotes are refused.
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

// The same shapes are accepted here, plus a bare "D:", because NormalPath turns "D:\" into "D:".
TEST(IsUsableBackupFolder, ADriveOrNetworkPathOnly) {
  struct Case {
    const char* backUpPath;
    bool expected;
  } cases[] = {
      {"c:\\BackUp", true},     {"D:\\", true},      {"D:/x", true},
      {"\\\\srv\\share", true}, {"", false},         {"BackUp", false},
      {"\\BackUp", false},      {"C:BackUp", false}, {"D:", true},  // the normal form of "D:\\"
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsUsableBackupFolder(c.backUpPath), c.expected) << '"' << c.backUpPath << '"';
}

// A "\" is added only when the folder doesn't already end in one, so a drive root gives
// "C:\a.txt".
TEST(JoinPath, OneSeparatorBetween) {
  EXPECT_EQ(JoinPath("C:\\Docs", "a.txt"), "C:\\Docs\\a.txt");
  EXPECT_EQ(JoinPath("C:\\", "a.txt"), "C:\\a.txt");
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

// A drive root keeps its "\" as the parent, and a path with no separator is both its own parent
// and its own name.
TEST(PathParts, ParentAndNameOfAPath) {
  struct Case {
    std::string_view path, parent, name;
  };
  const Case cases[] = {
      {"C:\\Docs\\a.txt", "C:\\Docs", "a.txt"},
      {"C:\\a.txt", "C:\\", "a.txt"},  // a drive's root keeps its "\": "C:" is another folder
      {"\\\\srv\\share\\a.txt", "\\\\srv\\share", "a.txt"},
      {"a.txt", "a.txt", "a.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParentOf(c.path), c.parent) << c.path;
    EXPECT_EQ(NameOf(c.path), c.name) << c.path;
  }
}

// "*" matches any run and "?" exactly one character, counted in UTF-8 rather than bytes. The whole
// name must match, so "*.tmp" misses "a.tmp.txt"; "*" matches an empty name, and an empty pattern
// misses "x".
TEST(NamePattern, StarAndQuestionMarkWithinAName) {
  struct Case {
    std::string_view name, pattern;
    bool matches;
  };
  const Case cases[] = {
      {"report.docx", "*.docx", true},
      {"report.docx", "report?.docx", false},
      {"report2.docx", "report?.docx", true},
      {"thumbs.db", "thumbs.db", true},
      {"~$report.docx", "~$*", true},
      {"a.tmp.txt", "*.tmp", false},
      {"é.txt", "?.txt", true},  // one character, two bytes
      {"", "*", true},
      {"x", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameMatchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

// A current-form name counts as a leftover whether hidden or not. An older "~tv<hex>-<hex>.tmp"
// name counts only when hidden, and a name that parses to no writer never counts.
TEST(Leftovers, ToldByNameAndOlderNamesOnlyWhenHidden) {
  const std::string current = TemporaryFileName({0x51, 0x1f, 1000}, 3);
  struct Case {
    std::string name;
    bool hidden;
    bool leftover;
  };
  const Case cases[] = {
      {current, false, true},        {current, true, true},       {"~tv1f-2.tmp", true, true},
      {"~tv1f-2.tmp", false, false}, {"report.tmp", true, false}, {"~tvnotes.tmp", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LeftoverWriter(c.name, c.hidden).has_value(), c.leftover) << c.name << c.hidden;
}

}  // namespace
}  // namespace tv
