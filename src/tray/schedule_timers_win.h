#pragma once
// Timer1 index 2 of the tray monitor window: the schedule's countdown, every second. The monitor's
// logic switches it through its view (MonitorView::SetTimer); the window hands its ticks back to
// MonitorLogic::Tick. Watching (index 3) needs no timer.
#include <windows.h>

namespace tv {

class ScheduleTimers {
 public:
  void Attach(HWND window) { window_ = window; }
  // A timer other than the schedule's is left alone.
  void Set(int index, bool enabled);
  // Off: no tick comes after the window's unload.
  void StopAll();

 private:
  HWND window_ = nullptr;
};

}  // namespace tv
