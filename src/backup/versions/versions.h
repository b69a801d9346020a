#pragma once
// Older versions of backup copies: where they are kept and how they are named.
//
// A replaced copy <backup>\C\Docs\report.docx moves to
// <backup>\.Tessvale versions\C\Docs\report (2026-12-13 080000 UTC).docx, the stamp being the
// replaced copy's modification time in UTC. The versions tree mirrors the backup's layout, so a
// file's versions sit in one folder beside nothing else's.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tv {

// The versions tree's folder, directly inside the backup folder. A listed drive maps to a
// one-letter folder there and a network path \\server\share to a folder named after the server;
// no server name starts with a period, so no listed folder can land on this one.
inline constexpr std::string_view kVersionsFolder = ".Tessvale versions";

// The versions tree of a backup folder: "<backup>\.Tessvale versions".
std::string VersionsRoot(std::string_view backUpPath);

// The folder holding the versions of the copies in copyFolder, a folder inside the backup:
// "B:\bk\C\Docs" gives "B:\bk\.Tessvale versions\C\Docs". None when copyFolder is not inside the
// backup folder, or is the versions tree already.
std::optional<std::string> VersionFolder(std::string_view backUpPath, std::string_view copyFolder);

// One kept version, as told by its file name.
struct VersionName {
  std::string original;  // the file's own name: "report.docx"
  int64_t stamp = 0;     // the replaced copy's modification time, in ticks, to the whole second
  unsigned counter = 1;  // 1 for the first version with this stamp, 2 for the next, ...
  bool operator==(const VersionName&) const = default;
};

// "report.docx" with 2026-12-13 08:00:00 UTC gives "report (2026-12-13 080000 UTC).docx"; counter
// 2 gives "report (2026-12-13 080000 UTC 2).docx". The stamp goes before the last extension
// ("a.tar (...).gz"); a name without one, or whose only dot leads it (".profile"), takes it at
// the end. Ticks below a second are dropped.
std::string VersionFileName(std::string_view name, int64_t modified, unsigned counter = 1);

// The name, stamp and counter a version's file name was made from; none for any other name.
std::optional<VersionName> ParseVersionFileName(std::string_view fileName);

// A file's state at a moment: the modification times of its kept versions and of its current
// backup copy (none when it has no copy), and the moment. The newest at or before it is chosen;
// on equal times the current copy wins.
struct AsOfChoice {
  enum class Pick { Nothing, Current, Version } pick = Pick::Nothing;
  size_t version = 0;  // index into the versions' times when a version is picked
  bool operator==(const AsOfChoice&) const = default;
};
AsOfChoice ChooseAsOf(std::span<const int64_t> versionTimes, std::optional<int64_t> currentTime,
                      int64_t when);

// Ticks (100 ns since 1601, UTC) and the UTC calendar, to the second.
struct UtcTime {
  int year = 1601, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const UtcTime&) const = default;
};
UtcTime ToUtc(int64_t ticks);
int64_t FromUtc(const UtcTime& time);

}  // namespace tv
