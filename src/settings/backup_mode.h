#pragma once
// The backup mode, numbered as the settings store keeps it.

namespace tv {

enum class BackupMode { Quick = 1, Schedule = 2, Immediately = 3 };

}  // namespace tv
