#pragma once
// The tray monitor's name in the session and the messages other processes (a second start, the
// uninstaller) send it. The names themselves are in common/instance_names.h.
#include <windows.h>

namespace tv {

// Takes the session's monitor name for this process; false when another process holds it. A
// second call in the same process succeeds. Held until ReleaseMonitorName or the process ends.
bool ClaimMonitorName();
void ReleaseMonitorName();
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
