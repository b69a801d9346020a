#pragma once
// The monitor's mode as a type of its own; the stored BackUpType number stays the record's.
#include <cstdint>

namespace tv {

enum class BackupMode { Quick, Schedule, Immediately };

// The stored number's mode: 2 Schedule, 3 Immediately; anything else runs once, as Quick does.
constexpr BackupMode BackupModeOf(int16_t backUpType) {
  return backUpType == 2   ? BackupMode::Schedule
         : backUpType == 3 ? BackupMode::Immediately
                           : BackupMode::Quick;
}

}  // namespace tv
