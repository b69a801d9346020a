#pragma once

namespace tv {

// Shows the tray monitor window, modeless: icon, timers and, in Immediately mode, change watching.
void ShowBackUpTimer();

// Called by the folder list window after it saved the settings: a running monitor re-arms its
// folder watches for the new list. Does nothing when no monitor runs.
void NotifySettingsSaved();

}  // namespace tv
