#include "backup/versions/version_record.h"

#include <gtest/gtest.h>

#include "backup/versions/versions.h"
#include "common/text.h"

namespace tv {
namespace {

const int64_t kStamp = FromUtc({2026, 12, 13, 8, 0, 0});
const std::string kA = VersionFileName("a.txt", kStamp);
const std::string kB = VersionFileName("B.txt", kStamp, 2);

TEST(VersionRecord, OnlyWholeLinesNamingAVersionCount) {
  struct Case {
    const char* name;
    std::string text;
    VersionRecord expected;
  } cases[] = {
      {"empty", "", {}},
      {"two lines",
       VersionRecordLine(kA, 10) + VersionRecordLine(kB, 20),
       {{FoldCase(kA), 10}, {FoldCase(kB), 20}}},
      {"a name kept again takes its last line",
       VersionRecordLine(kA, 10) + VersionRecordLine(kA, 30),
       {{FoldCase(kA), 30}}},
      {"the last line cut short", VersionRecordLine(kA, 10) + "20\t" + kB, {{FoldCase(kA), 10}}},
      {"cut inside the name, then a whole line after a line break",
       "20\t" + kB.substr(0, 12) + "\n" + VersionRecordLine(kA, 10),
       {{FoldCase(kA), 10}}},
      {"a cut line run into the next", "20\t" + kB.substr(0, 12) + VersionRecordLine(kA, 10), {}},
      {"written on Windows", "10\t" + kA + "\r\n", {{FoldCase(kA), 10}}},
      {"not a number", "1x\t" + kA + "\n-5\t" + kA + "\n\t" + kA + "\n", {}},
      {"no version's name", "10\ta.txt\n10\t~tv versions.txt\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadVersionRecord(c.text), c.expected) << c.name;
}

TEST(VersionRecord, ALineHoldsTheTimeATabAndTheName) {
  EXPECT_EQ(VersionRecordLine("a (2026-12-13 080000 UTC).txt", 134123456789012345),
            "134123456789012345\ta (2026-12-13 080000 UTC).txt\n");
}

// The Restore window shows versions from the record: each once, its name as written, its last
// line's time; lines not whole are passed over as above.
TEST(VersionRecord, LinesReadWithTheirNamesAsWritten) {
  const std::string upper = VersionFileName("A.TXT", kStamp);
  std::string text = VersionRecordLine(kB, 5) + VersionRecordLine(kA, 10) + "20\t" +
                     kB.substr(0, 12) + "\n" + VersionRecordLine(upper, 30);
  std::vector<std::pair<std::string, int64_t>> expected = {{kB, 5}, {upper, 30}};
  EXPECT_EQ(ReadVersionRecordLines(text), expected);
}

const ContentHash kHash{0x0123456789abcdefull, 0xfedcba9876543210ull};

TEST(VersionRecord, ALineMayEndInWhatTheVersionHolds) {
  EXPECT_EQ(VersionRecordLine(kA, 10, kHash), "10\t" + kA + "\t0123456789abcdeffedcba9876543210\n");
}

TEST(VersionRecord, HashesAreReadFromWholeLinesBesideTheTimes) {
  struct Case {
    const char* name;
    std::string text;
    VersionRecord times;
    VersionHashes hashes;
  } cases[] = {
      {"a line without a hash, as older records have",
       VersionRecordLine(kA, 10),
       {{FoldCase(kA), 10}},
       {}},
      {"with a hash",
       VersionRecordLine(kA, 10, kHash),
       {{FoldCase(kA), 10}},
       {{FoldCase(kA), kHash}}},
      {"a name kept again without a hash forgets the first one's",
       VersionRecordLine(kA, 10, kHash) + VersionRecordLine(kA, 30),
       {{FoldCase(kA), 30}},
       {}},
      {"the hash cut short",
       VersionRecordLine(kB, 20) + "10\t" + kA + "\t0123",
       {{FoldCase(kB), 20}},
       {}},
      {"the hash cut short and run into the next line",
       "10\t" + kA + "\t0123" + VersionRecordLine(kB, 20, kHash),
       {},
       {}},
      {"not a hash", "10\t" + kA + "\t0123456789ABCDEFfedcba987654321g\n", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadVersionRecord(c.text), c.times) << c.name;
    EXPECT_EQ(ReadVersionHashes(c.text), c.hashes) << c.name;
  }
}

}  // namespace
}  // namespace tv
