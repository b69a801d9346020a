/*
 * Converts file times and the current moment into ClockTime fields in the user's local time zone.
 */
#include "platform/win/local_time_win.h"

namespace tv::win {

ClockTime ClockTimeOf(const SYSTEMTIME& time) {
  return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

std::optional<ClockTime> LocalClockTimeAt(int64_t ticks) {
  ULARGE_INTEGER t;
  // The tick count is split into the low and high 32-bit halves a FILETIME holds.
  t.QuadPart = static_cast<ULONGLONG>(ticks);
  FILETIME utc{t.LowPart, t.HighPart};
  SYSTEMTIME utcTime, local;
  if (!FileTimeToSystemTime(&utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local))
    return std::nullopt;
  return ClockTimeOf(local);
}

ClockTime LocalClockTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockTimeOf(now);
}

}  // namespace tv::win
