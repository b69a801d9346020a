#pragma once

namespace tv {

// Shows the tray monitor window, modeless: icon, timers and, in Immediately mode, change watching.
void ShowBackUpTimer();

}  // namespace tv
