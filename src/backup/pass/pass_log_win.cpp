/*
 * Writes a finished pass's report to the log, with its start time on the local clock and its error
 * codes worded by the system.
 */
#include "backup/pass/pass_log_win.h"

#include <windows.h>

#include "backup/medium/medium_times.h"
#include "platform/win/error_text_win.h"
#include "platform/win/log_win.h"

namespace tv {

ClockTime LocalClockTime(int64_t unixSeconds) {
  // FILETIME counts kTicksPerSecond ticks from 1601, so Unix seconds are moved by the seconds
  // between the two epochs before scaling.
  constexpr int64_t k1601To1970 = 11'644'473'600;  // seconds
  ULARGE_INTEGER ticks;
  ticks.QuadPart = static_cast<ULONGLONG>((unixSeconds + k1601To1970) * kTicksPerSecond);
  FILETIME utc{ticks.LowPart, ticks.HighPart};
  SYSTEMTIME utcTime, local;
  // If either conversion fails, an empty ClockTime is used for the start time.
  if (!FileTimeToSystemTime(&utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local))
    return {};
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

void LogPass(const PassReport& report) {
  win::AppendLogLines(PassLogLines(report, LocalClockTime(report.started), win::SystemErrorText));
}

}  // namespace tv
