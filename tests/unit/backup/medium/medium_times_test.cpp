/*
 * Tests TimesFromProbe, which reads what a medium kept of a probe file's time, written as
 * kProbeTime, and derives four things. These are the medium's time resolution, whether it keeps
 * times at all, whether it rounds FAT-style to 2 s either way, and any whole-zone offset. Each
 * case gives the time read back and the MediumTimes expected.
 */
#include "backup/medium/medium_times.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(TimesFromProbe, WhatTheMediumKeptOfTheProbesTimeTellsItsRules) {
  // Times are in ticks. Cutting w down to a multiple of 10 or of 10'000 gives the finer
  // resolutions in the table.
  constexpr int64_t w = kProbeTime, s = kTicksPerSecond, h = kTicksPerHour;
  // Because the probe's second is odd, rounding to 2 s lands exactly one second below or above
  // wholeSecond. That is how the two FAT cases tell the medium apart from a whole-second one.
  const int64_t wholeSecond = w - w % s;  // an odd second: the probe's is
  struct Case {
    const char* medium;
    std::optional<int64_t> readBack;
    MediumTimes expected;
  } cases[] = {
      {"NTFS keeps 100 ns", w, {1, true, false}},
      {"microseconds", w - w % 10, {10, true, false}},
      {"milliseconds", w - w % 10'000, {10'000, true, false}},
      {"exFAT written by Windows keeps 10 ms", w - w % 100'000, {100'000, true, false}},
      {"whole seconds, rounded down", wholeSecond, {s, true, false}},
      {"FAT rounds down to 2 s", wholeSecond - s, {2 * s, true, true}},
      {"FAT rounds up to 2 s", wholeSecond + s, {2 * s, true, true}},
      {"a medium that stamps its own time", w + 3600 * s * 24 * 400, {2 * s, false, false}},
      {"a time 3 s off", w - 3 * s, {2 * s, false, false}},
      {"no probe could be written: the coarsest, sizes count", std::nullopt, {2 * s, true, false}},
      // A driver or a NAS in another time zone reads every time whole quarter hours off.
      {"FAT an hour ahead", wholeSecond - s + h, {2 * s, true, true, h}},
      {"FAT an hour behind", wholeSecond + s - h, {2 * s, true, true, -h}},
      {"a NAS two hours ahead, 1 s", wholeSecond + 2 * h, {s, true, false, 2 * h}},
      {"a NAS five and a half hours behind, 100 ns", w - 11 * h / 2, {1, true, false, -11 * h / 2}},
      {"a zone 45 minutes off", w + 3 * h / 4, {1, true, false, 3 * h / 4}},
      {"an hour and 3 s off", w + h + 3 * s, {2 * s, false, false}},
      {"further off than any zone", wholeSecond + 15 * h, {2 * s, false, false}},
  };
  // Every field is compared on its own, so a mismatch names the field and the case. The cases set
  // the bounds of a zone offset. A read-back off by whole quarter hours keeps its times, with that
  // offset. One that is off by an hour and 3 s, or by 15 hours, gets the coarsest resolution with
  // keepsTimes false.
  for (const auto& c : cases) {
    MediumTimes got = TimesFromProbe(c.readBack);
    EXPECT_EQ(got.resolution, c.expected.resolution) << c.medium;
    EXPECT_EQ(got.keepsTimes, c.expected.keepsTimes) << c.medium;
    EXPECT_EQ(got.fat, c.expected.fat) << c.medium;
    EXPECT_EQ(got.offset, c.expected.offset) << c.medium;
  }
  // Holds the probe time to an odd second that is not a multiple of 10 ticks. Every coarser
  // resolution therefore changes it, and the expected read-backs above stay distinct.
  static_assert(kProbeTime / kTicksPerSecond % 2 == 1 && kProbeTime % 10 != 0);
}

}  // namespace
}  // namespace tv
