#pragma once
// Names another Tessvale process (or the uninstaller) uses to reach the running tray monitor.

namespace tv {

// Held by the tray monitor while it runs, in the session's local namespace.
inline constexpr wchar_t kMonitorMutexName[] = L"Local\\Tessvale.Monitor";
// Registered window messages, broadcast to the monitor.
inline constexpr wchar_t kRunPassMessage[] = L"Tessvale.RunPass";  // run one pass now
inline constexpr wchar_t kSettingsChangedMessage[] = L"Tessvale.SettingsChanged";  // reload
inline constexpr wchar_t kExitMessage[] = L"Tessvale.Exit";  // end, removing the icon

}  // namespace tv
