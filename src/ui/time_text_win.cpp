#include "ui/time_text_win.h"

#include "common/clock_time.h"
#include "platform/win/local_time_win.h"

namespace tv {

std::string LocalTimeText(int64_t ticks) {
  std::optional<ClockTime> local = win::LocalClockTimeAt(ticks);
  return local ? FormatClockTime(*local) : "?";
}

std::optional<int64_t> TicksOfLocal(const SYSTEMTIME& local) {
  SYSTEMTIME utc;
  FILETIME time;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time))
    return std::nullopt;
  ULARGE_INTEGER t{{time.dwLowDateTime, time.dwHighDateTime}};
  return static_cast<int64_t>(t.QuadPart);
}

}  // namespace tv
