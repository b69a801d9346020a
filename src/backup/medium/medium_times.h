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
// Windows counts file times from 1601, the rest of the world from 1970.
inline constexpr int64_t kSeconds1601To1970 = 11'644'473'600;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

// The time a copy cut short while it was written in place is marked with: older than any source,
// so such a copy is copied again: 2 January 1980, the oldest day every medium holds in any time
// zone.
inline constexpr int64_t kCutShortTicks = 138'427LL * 86'400 * kTicksPerSecond;

struct MediumTimes {
  int64_t resolution = 1;  // how finely times are kept, in ticks: 1 on NTFS, 2 s on FAT
  bool keepsTimes = true;  // false: the medium sets its own time on every file
  // FAT: times kept to 2 s in local time (shifted by an hour when daylight saving time begins or
  // ends), files up to 4 GB.
  bool fat = false;
  // What the medium adds to every time it reads back: a FAT driver or a NAS set to another time
  // zone (or a clock set to one) reads each time whole quarter hours off, and keeps it all the
  // same.
  int64_t offset = 0;
  bool operator==(const MediumTimes&) const = default;
};

// Time zones are whole quarter hours off UTC, and so is a medium's offset.
inline constexpr int64_t kQuarterHour = 15 * kTicksPerMinute;
// The most a time zone is off UTC: a medium reading times further off stamps its own.
inline constexpr int64_t kLargestZoneOffset = 14 * kTicksPerHour;

// The time the probe file is given: odd seconds and 100 ns ticks, so that every coarser medium
// shows what it drops.
inline constexpr int64_t kProbeTime =
    (1'592'224'497LL + kSeconds1601To1970) * kTicksPerSecond + 1'234'567;

// The medium's rules from the probe's time as read back after it was set; none when the probe
// could not be written or read (the coarsest is then assumed, so sizes count too). A time read
// back whole quarter hours off (less the medium's rounding) is an offset, not a medium that
// keeps no times.
MediumTimes TimesFromProbe(std::optional<int64_t> readBack, int64_t written = kProbeTime);

}  // namespace tv
