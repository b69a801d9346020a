#pragma once
// Timer1 index 2 (the schedule's countdown, every second) and index 3 (the watch's, as often as the
// system allows) of the tray monitor window. The monitor's logic switches them through its view
// (MonitorView::SetTimer); the window hands their ticks back to MonitorLogic::Tick.
#include <windows.h>

namespace tv {

class ScheduleTimers {
 public:
  void Attach(HWND window) { window_ = window; }
  // A timer other than these two is left alone.
  void Set(int index, bool enabled);
  // Both off: no tick comes after the window's unload.
  void StopAll();

 private:
  HWND window_ = nullptr;
};

}  // namespace tv
