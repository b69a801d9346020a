/*
 * Writes a ClockTime as zero-padded "YYYY-MM-DD hh:mm:ss" text, the fixed layout that other code
 * slices by position.
 */
#include "common/clock_time.h"

#include <cstdio>

namespace tv {

std::string FormatClockTime(const ClockTime& t) {
  char text[40];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
           t.minute, t.second);
  return text;
}

}  // namespace tv
