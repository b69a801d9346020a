#include "backup/pass/pass_log_win.h"

#include <windows.h>

#include "backup/medium/medium_times.h"
#include "platform/win/error_text_win.h"
#include "platform/win/local_time_win.h"
#include "platform/win/log_win.h"

namespace tv {

ClockTime LocalClockTime(int64_t unixSeconds) {
  return win::LocalClockTimeAt((unixSeconds + kSeconds1601To1970) * kTicksPerSecond)
      .value_or(ClockTime{});
}

void LogPass(const PassReport& report) {
  win::AppendLogLines(PassLogLines(report, LocalClockTime(report.started), win::SystemErrorText));
}

}  // namespace tv
