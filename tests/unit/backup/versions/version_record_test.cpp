/*
 * Tests the version record, which holds one line per kept version: a number, a tab, the version's
 * file name and a line break. ReadVersionRecord keys names by FoldCase and keeps each name's last
 * line. ReadVersionRecordLines keeps names as written, with their last line's time. Both pass over
 * lines that are not whole: cut short, run together, without a number or without a version's file
 * name.
 */
#include "backup/versions/version_record.h"

#include <gtest/gtest.h>

#include "backup/versions/versions.h"
#include "common/text.h"

namespace tv {
namespace {

const int64_t kStamp = FromUtc({2026, 12, 13, 8, 0, 0});
const std::string kA = VersionFileName("a.txt", kStamp);
const std::string kB = VersionFileName("B.txt", kStamp, 2);

// A cut name run straight into the next line makes one line that names no version, so both are
// lost; the line break after a cut name is what saves the line after it. A negative or empty
// number is rejected like letters.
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
  // kA and upper fold to the same name, so upper's later line replaces kA's, both name and time;
  // the cut kB line leaves kB at 5.
  std::string text = VersionRecordLine(kB, 5) + VersionRecordLine(kA, 10) + "20\t" +
                     kB.substr(0, 12) + "\n" + VersionRecordLine(upper, 30);
  std::vector<std::pair<std::string, int64_t>> expected = {{kB, 5}, {upper, 30}};
  EXPECT_EQ(ReadVersionRecordLines(text), expected);
}

}  // namespace
}  // namespace tv
