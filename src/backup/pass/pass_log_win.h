#pragma once
// The report of a pass written to the user's log, with the system's words for its errors.
#include <cstdint>

#include "backup/pass/pass_log.h"
#include "backup/pass/pass_report.h"

namespace tv {

// Seconds since 1970 (UTC) as the user's local clock shows them.
ClockTime LocalClockTime(int64_t unixSeconds);

// Appends the pass's line and one line per failure to the log; never fails the caller.
void LogPass(const PassReport& report);

}  // namespace tv
