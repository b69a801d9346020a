#pragma once

namespace tv {

// Shows the tray monitor window, modeless: icon, timers and, in Immediately mode, change watching.
void ShowBackUpTimer();

// Called after the settings were saved: the running monitor, in this process or another one of
// the session, takes them at once (mode, period, backup folder, list, watches).
void NotifySettingsSaved();

}  // namespace tv
