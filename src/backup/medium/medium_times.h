#pragma once
// What a backup medium keeps of a file's modification time, learned from what it does: Wine
// names every mounted file system "NTFS", and a NAS may answer anything, so a name proves nothing.
#include <cstdint>
#include <optional>

namespace tv {

// File times are counted in 100 ns ticks, as the system keeps them.
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

struct MediumTimes {
  int64_t resolution = 1;  // how finely times are kept, in ticks: 1 on NTFS, 2 s on FAT
  bool keepsTimes = true;  // false: the medium sets its own time on every file
  // FAT: times kept to 2 s in local time (shifted by an hour when daylight saving time begins or
  // ends), files up to 4 GB.
  bool fat = false;
};

// The time the probe file is given: odd seconds and 100 ns ticks, so that every coarser medium
// shows what it drops.
inline constexpr int64_t kProbeTime =
    (1'592'224'497LL + 11'644'473'600LL) * kTicksPerSecond + 1'234'567;

// The medium's rules from the probe's time as read back after it was set; none when the probe
// could not be written or read (the coarsest is then assumed, so sizes count too).
MediumTimes TimesFromProbe(std::optional<int64_t> readBack, int64_t written = kProbeTime);

}  // namespace tv
