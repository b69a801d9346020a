#pragma once
// A moment as the user's clock shows it, and the one way it is written.
#include <string>

namespace tv {

// A local date and time, as the user's clock shows it.
struct ClockTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "2026-12-13 04:20:01"
std::string FormatClockTime(const ClockTime& time);

}  // namespace tv
