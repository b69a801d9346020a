#include "backup/medium/medium_times.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(TimesFromProbe, WhatTheMediumKeptOfTheProbesTimeTellsItsRules) {
  constexpr int64_t w = kProbeTime, s = kTicksPerSecond;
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
  };
  for (const auto& c : cases) {
    MediumTimes got = TimesFromProbe(c.readBack);
    EXPECT_EQ(got.resolution, c.expected.resolution) << c.medium;
    EXPECT_EQ(got.keepsTimes, c.expected.keepsTimes) << c.medium;
    EXPECT_EQ(got.fat, c.expected.fat) << c.medium;
  }
  static_assert(kProbeTime / kTicksPerSecond % 2 == 1 && kProbeTime % 10 != 0);
}

}  // namespace
}  // namespace tv
