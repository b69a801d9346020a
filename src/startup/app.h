#pragma once
// Process-wide state shared by the windows: the settings record and the schedule counter.
#include <cstdint>

#include "settings/settings.h"

namespace tv {

struct AppState {
  SettingsRecord settings;
  // Ticks of the schedule timer; non-zero also tells that the tray monitor's timers run.
  int32_t scheduleCounter = 0;
};

AppState& App();

}  // namespace tv
