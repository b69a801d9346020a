/*
 * Pins down how backed-up file versions are named and found. Times travel as ticks and convert to
 * and from calendar UTC at one-second grain. VersionFileName splices a stamp and an optional
 * counter into a name, and ParseVersionFileName must invert exactly what it makes while rejecting
 * the other spellings shown. VersionFolder maps a copy's folder into the versions tree under the
 * backup path. ChooseAsOf picks which version, if any, or the current copy stood at a moment.
 */
#include "backup/versions/versions.h"

#include <gtest/gtest.h>
#include <vector>

#include "backup/medium/medium_times.h"

namespace tv {
namespace {

constexpr int64_t kSecond = kTicksPerSecond;
// Built from calendar fields, so it is a whole second; the cases below add sub-second ticks to it
// and expect them dropped.
const int64_t kStamp = FromUtc({2026, 12, 13, 8, 0, 0});

TEST(UtcTime, TicksAndCalendarAgree) {
  struct Case {
    int64_t ticks;
    UtcTime utc;
  } cases[] = {
      {0, {1601, 1, 1, 0, 0, 0}},
      {116'444'736'000'000'000, {1970, 1, 1, 0, 0, 0}},
      {116'444'736'000'000'000 + 951'782'400 * kSecond + 59 * kSecond, {2000, 2, 29, 0, 0, 59}},
      {kStamp + 3'599 * kSecond + 9'999'999, {2026, 12, 13, 8, 59, 59}},  // below a second: gone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtc(c.ticks), c.utc) << c.ticks;
    // FromUtc inverts ToUtc only to the second: the last case's trailing 9'999'999 ticks are cut,
    // so the expected value is the input rounded down to a multiple of kSecond.
    EXPECT_EQ(FromUtc(c.utc), c.ticks / kSecond * kSecond) << c.ticks;
  }
}

TEST(VersionFileName, StampBeforeTheLastExtensionAndReadBack) {
  struct Case {
    const char* name;
    unsigned counter;
    const char* expected;
  } cases[] = {
      {"report.docx", 1, "report (2026-12-13 080000 UTC).docx"},
      {"README", 1, "README (2026-12-13 080000 UTC)"},
      {"archive.tar.gz", 1, "archive.tar (2026-12-13 080000 UTC).gz"},
      {".profile", 1, ".profile (2026-12-13 080000 UTC)"},
      {".config.json", 1, ".config (2026-12-13 080000 UTC).json"},
      {"report.docx", 2, "report (2026-12-13 080000 UTC 2).docx"},
      {"report.docx", 17, "report (2026-12-13 080000 UTC 17).docx"},
      {"Фото 日本.jpeg", 1, "Фото 日本 (2026-12-13 080000 UTC).jpeg"},
      // Names that look like versions themselves keep their own look.
      {"x (2020-01-01 000000 UTC).txt", 1, "x (2020-01-01 000000 UTC) (2026-12-13 080000 UTC).txt"},
      {"x.y (2020-01-01 000000 UTC)", 1, "x (2026-12-13 080000 UTC).y (2020-01-01 000000 UTC)"},
      {"notes (draft)", 3, "notes (draft) (2026-12-13 080000 UTC 3)"},
  };
  for (const auto& c : cases) {
    // The 4'321 extra ticks stay under a second, so the name shows 080000 and the parse on the
    // next line yields kStamp itself.
    std::string made = VersionFileName(c.name, kStamp + 4'321, c.counter);
    EXPECT_EQ(made, c.expected) << c.name;
    // Each made name parses back to its source name, whole-second stamp and counter. The stamp
    // goes before the last dot unless that dot starts the name, as .profile shows, so an older
    // stamp already in a name stays in the base or the extension.
    EXPECT_EQ(ParseVersionFileName(made), (VersionName{c.name, kStamp, c.counter})) << made;
  }
}

// Only the one spelling VersionFileName would make is accepted: counter 1 is never written, so an
// explicit 1, a leading zero or 0 fails, as do an impossible date or time, text after the
// parenthesis, no space before it, or no name before it.
TEST(ParseVersionFileName, OtherNamesAreNotVersions) {
  for (const char* name : {
           "report.docx",
           "report (2026-12-13 080000).docx",
           "report (2026-12-13 080000 UTC 1).docx",   // the first one has no counter
           "report (2026-12-13 080000 UTC 02).docx",  // one spelling only
           "report (2026-12-13 080000 UTC 0).docx",
           "report (2026-02-30 080000 UTC).docx",  // no such day
           "report (2026-12-13 246000 UTC).docx",
           "report (2026-12-13 080000 UTC)x.docx",
           "report(2026-12-13 080000 UTC).docx",
           "(2026-12-13 080000 UTC).docx",
           "~tv1a2c-3f.tmp",
           "",
       })
    EXPECT_EQ(ParseVersionFileName(name), std::nullopt) << name;
}

// Separators, letter case and a trailing separator may differ between the two paths, and the
// result keeps the backup path's spelling. The backup folder itself, folders outside it and
// folders already in the versions tree give nullopt.
TEST(VersionFolder, MirrorsTheCopysFolderInTheVersionsTree) {
  struct Case {
    const char* backUpPath;
    const char* copyFolder;
    std::optional<std::string> expected;
  } cases[] = {
      {"B:\\bk", "B:\\bk\\C\\Docs", "B:\\bk\\.Tessvale versions\\C\\Docs"},
      {"B:\\bk\\", "b:/BK/C/Docs/", "B:\\bk\\.Tessvale versions\\C\\Docs"},
      {"B:\\bk", "B:\\bk\\server\\share\\x", "B:\\bk\\.Tessvale versions\\server\\share\\x"},
      {"D:\\", "D:\\C\\Docs", "D:\\.Tessvale versions\\C\\Docs"},
      {"B:\\bk", "B:\\bk", std::nullopt},
      {"B:\\bk", "B:\\other\\C", std::nullopt},
      {"B:\\bk", "B:\\bk\\.Tessvale versions\\C", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VersionFolder(c.backUpPath, c.copyFolder), c.expected) << c.copyFolder;
}

TEST(ChooseAsOf, NewestAtOrBeforeTheMoment) {
  using Pick = AsOfChoice::Pick;
  // Deliberately unsorted: the Version index in each expected choice is a position in this vector,
  // so 1 means time 10 and 2 means time 20.
  const std::vector<int64_t> versions = {30, 10, 20};
  struct Case {
    std::optional<int64_t> current;
    int64_t when;
    AsOfChoice expected;
  } cases[] = {
      {40, 5, {Pick::Nothing, 0}},   // the file did not exist yet
      {40, 10, {Pick::Version, 1}},  // at the version's own time
      {40, 25, {Pick::Version, 2}},
      {40, 39, {Pick::Version, 0}},
      {40, 40, {Pick::Current, 0}},
      {40, 99, {Pick::Current, 0}},
      {std::nullopt, 99, {Pick::Version, 0}},  // only versions are left
      {20, 25, {Pick::Current, 0}},            // a copy whose time went back; ties go to it
      {15, 25, {Pick::Version, 2}},
  };
  // The current copy wins when its time is at or before when and not older than the best version:
  // at 25 a current time of 20 ties version 20 and is picked, while 15 loses to it.
  for (const auto& c : cases)
    EXPECT_EQ(ChooseAsOf(versions, c.current, c.when), c.expected) << c.when;
  // With no versions and no current copy the answer is the default-constructed choice.
  EXPECT_EQ(ChooseAsOf({}, std::nullopt, 99), AsOfChoice{});
}

}  // namespace
}  // namespace tv
