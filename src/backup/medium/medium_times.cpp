#include "backup/medium/medium_times.h"

#include <cstdlib>

namespace tv {

MediumTimes TimesFromProbe(std::optional<int64_t> readBack, int64_t written) {
  constexpr int64_t kFat = 2 * kTicksPerSecond;
  if (!readBack) return {kFat, true, false};
  int64_t off = std::llabs(written - *readBack);
  // The coarsest unit that explains what was kept: the time read back is a whole number of it,
  // less than one unit away from the time written (media round down, up or to the nearest). The
  // time written is a whole number of none of them, so one kept exactly is not taken for coarse.
  for (int64_t unit :
       {kFat, kTicksPerSecond, int64_t{100'000}, int64_t{10'000}, int64_t{10}, int64_t{1}})
    if (*readBack % unit == 0 && off < unit) return {unit, true, unit == kFat};
  // Further off than any medium rounds: it stamps files with a time of its own.
  return {kFat, false, false};
}

}  // namespace tv
