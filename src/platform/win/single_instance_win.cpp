/*
 * Marks the session's one monitor process with a named mutex and reaches it through registered
 * window messages broadcast to all top-level windows. Claiming creates the mutex and keeps its
 * handle. Checking only opens the mutex and closes it at once.
 */
#include "platform/win/single_instance_win.h"

#include <string>

#include "common/instance_names.h"
#include "platform/win/handles_win.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"

namespace tv {

bool MonitorName::ClaimMonitorName() {
  if (mutex_) return true;
  win::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, kMonitorMutexName));
  // The error is read straight away; ERROR_ALREADY_EXISTS comes with a valid handle to the other
  // process's mutex, which is closed on return.
  DWORD error = GetLastError();
  // A monitor started with other rights (elevated) holds a name this process may not open.
  if (!mutex) return error != ERROR_ACCESS_DENIED;
  if (error == ERROR_ALREADY_EXISTS) return false;
  mutex_ = std::move(mutex);
  return true;
}

bool MonitorRunning() {
  win::UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, kMonitorMutexName));
  // Access denied still proves the mutex exists.
  return mutex || GetLastError() == ERROR_ACCESS_DENIED;
}

UINT MonitorMessage(const wchar_t* name) { return RegisterWindowMessageW(name); }

void PostToMonitor(const wchar_t* name) {
  UINT message = MonitorMessage(name);
  if (message && PostMessageW(HWND_BROADCAST, message, 0, 0)) return;
  win::AppendLogLine("Could not reach the running monitor with " + win::Narrow(name) + ": error " +
                     std::to_string(GetLastError()) + ".");
}

void AllowMonitorMessages(HWND window) {
  for (const wchar_t* name : {kRunPassMessage, kSettingsChangedMessage, kExitMessage})
    ChangeWindowMessageFilterEx(window, MonitorMessage(name), MSGFLT_ALLOW, nullptr);
}

}  // namespace tv
