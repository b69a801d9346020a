/*
 * Switches the monitor window's schedule timer on or off, using the index itself as the timer id;
 * any other index is ignored.
 */
#include "tray/schedule_timers_win.h"

#include "tray/monitor_logic.h"

namespace tv {

void ScheduleTimers::Set(int index, bool enabled) {
  if (index != kScheduleTimer) return;
  if (enabled)
    SetTimer(window_, index, kScheduleIntervalMs, nullptr);
  else
    KillTimer(window_, index);
}

void ScheduleTimers::StopAll() { Set(kScheduleTimer, false); }

}  // namespace tv
