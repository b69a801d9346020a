/*
 * Converts 64-bit file-time tick counts to text in the current time zone, and converts local
 * picker times back to ticks, through the Win32 conversions between FILETIME, SYSTEMTIME and local
 * time.
 */
#include "ui/time_text_win.h"

#include "backup/pass/pass_log.h"

namespace tv {

namespace {

// Splits the 64 bits into FILETIME's low and high halves.
FILETIME AsFileTime(int64_t ticks) {
  ULARGE_INTEGER t;
  t.QuadPart = static_cast<ULONGLONG>(ticks);
  return {t.LowPart, t.HighPart};
}

}  // namespace

std::string LocalTimeText(int64_t ticks) {
  FILETIME utc = AsFileTime(ticks);
  SYSTEMTIME utcTime, local;
  // A null time zone means the current one; a failure of either conversion gives "?".
  if (!FileTimeToSystemTime(&utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local))
    return "?";
  return FormatClockTime(
      {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

std::optional<int64_t> TicksOfLocal(const SYSTEMTIME& local) {
  SYSTEMTIME utc;
  FILETIME time;
  // Either failed conversion gives no value.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time))
    return std::nullopt;
  ULARGE_INTEGER t{{time.dwLowDateTime, time.dwHighDateTime}};
  return static_cast<int64_t>(t.QuadPart);
}

}  // namespace tv
