#include "backup/medium/medium_times.h"

#include <cstdlib>

namespace tv {

namespace {

constexpr int64_t kFat = 2 * kTicksPerSecond;

// The coarsest unit that explains what was kept: the time read back is a whole number of it,
// less than one unit away from the time written (media round down, up or to the nearest). The
// time written is a whole number of none of them, so one kept exactly is not taken for coarse.
std::optional<MediumTimes> Rounding(int64_t written, int64_t readBack) {
  int64_t off = std::llabs(written - readBack);
  for (int64_t unit :
       {kFat, kTicksPerSecond, int64_t{100'000}, int64_t{10'000}, int64_t{10}, int64_t{1}})
    if (readBack % unit == 0 && off < unit) return MediumTimes{unit, true, unit == kFat};
  return std::nullopt;
}

}  // namespace

MediumTimes TimesFromProbe(std::optional<int64_t> readBack, int64_t written) {
  if (!readBack) return {kFat, true, false};
  if (auto kept = Rounding(written, *readBack)) return *kept;
  // Whole quarter hours off, and rounded as a medium rounds: another time zone's offset.
  int64_t offset = (*readBack - written + (*readBack > written ? 1 : -1) * kQuarterHour / 2) /
                   kQuarterHour * kQuarterHour;
  if (offset != 0 && std::llabs(offset) <= kLargestZoneOffset)
    if (auto kept = Rounding(written, *readBack - offset)) {
      kept->offset = offset;
      return *kept;
    }
  // Further off than any medium rounds: it stamps files with a time of its own.
  return {kFat, false, false};
}

}  // namespace tv
