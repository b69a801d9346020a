#pragma once
// The tray monitor's name in the session and the messages other processes (a second start, the
// uninstaller) send it. The names themselves are in common/instance_names.h.
#include <windows.h>

#include "platform/win/handles_win.h"

namespace tv {

// The session's monitor name, held by at most one process.
class MonitorName {
 public:
  // Takes the name for this process; false when another process holds it. A second call
  // succeeds. Held until ReleaseMonitorName, the object's end or the process's end.
  bool ClaimMonitorName();
  void ReleaseMonitorName() { mutex_.reset(); }

 private:
  win::UniqueHandle mutex_;
};

// A process of this session (this one included) holds the name.
bool MonitorRunning();

// The registered number of one of the names of instance_names.h.
UINT MonitorMessage(const wchar_t* name);
// Posts one of them to every top-level window of the session: the monitor answers it.
void PostToMonitor(const wchar_t* name);
// Lets the monitor's messages through to the window when this process runs with more rights
// (elevated) than the process that sends them.
void AllowMonitorMessages(HWND window);

}  // namespace tv
