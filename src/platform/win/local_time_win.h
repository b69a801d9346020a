#pragma once
// The system's time zone rules, in one place: UTC file times as the user's clock shows them.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "common/clock_time.h"

namespace tv::win {

ClockTime ClockTimeOf(const SYSTEMTIME& time);

// A file time (ticks since 1601, UTC) in local time; none when the system cannot convert it.
std::optional<ClockTime> LocalClockTimeAt(int64_t ticks);

// Now, in local time.
ClockTime LocalClockTimeNow();

}  // namespace tv::win
