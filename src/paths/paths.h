#pragma once
// Where a source folder's copies go, and which folders a pass must leave alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// A source folder path with every "/" turned into "\".
std::string WithBackslashes(std::string_view path);

// True for a full path, the only kind a pass can mirror and the list keeps: "X:\..." with a drive
// letter, or a network path "\\server\share...", "/" read as "\". Relative paths ("Docs", "."),
// drive-relative ones ("C:", "C:Docs"), and any with blanks or quotes before it are not.
bool IsFullPath(std::string_view path);

// True when copies can be placed below backUpPath in its normal form (NormalPath): a drive path
// ("D:" for the drive, "D:\Copies") or a network path. An empty or relative one would depend on
// the current folder. A backup folder as the user gave it must be a full path (IsFullPath): "D:"
// there is the current folder of drive D.
bool IsUsableBackupFolder(std::string_view backUpPath);

// backUpPath + "\" + first character of source + source from its first "\" on: "C:\Docs" with
// "c:\BackUp" gives "c:\BackUp\C\Docs", the drive root "C:\" gives "c:\BackUp\C\".
std::string DestinationFolder(std::string_view backUpPath, std::string_view source);

// The folders to create, one level at a time, ending with DestinationFolder(...). The backup folder
// itself is never among them: when it is missing, nothing is stored.
std::vector<std::string> DestinationLevels(std::string_view backUpPath, std::string_view source);

// "folder\name", with no doubled "\" when folder already ends with one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The path with "/" as "\", "." and ".." worked out as the system does, doubled "\" as one and
// no trailing "\": "B:/x/../bk/." gives "B:\bk", "D:\" gives "D:".
std::string NormalPath(std::string_view path);

// True when path is folder itself or lies inside it, case ignored, "/" read as "\", "." and ".."
// worked out and "\" doubled or trailing not counted (so "C:/Docs/x/../BackUp/x" is inside
// "c:\docs\backup\."). Only the spelling is compared: links and short names need the system.
bool IsSameOrInside(std::string_view path, std::string_view folder);

// True for "D:", "D:\" and the like: a whole drive.
bool IsDriveRoot(std::string_view path);

// The folder a path is in: "C:\Docs\a.txt" gives "C:\Docs"; a drive's root keeps its "\"
// ("C:\a.txt" gives "C:\"), which a drive alone ("C:") would not mean. A path without "\" gives
// itself.
std::string_view ParentOf(std::string_view path);
// The last name of a path: "C:\Docs\a.txt" gives "a.txt".
std::string_view NameOf(std::string_view path);

// "*" any run of characters within a name, "?" one character (not one byte); both texts already
// case-folded (FoldCase). Leaving out and the Restore window's search both match names so.
bool NameMatchesPattern(std::string_view foldedName, std::string_view foldedPattern);

// Who wrote a temporary copy, as its name tells: several computers may share one backup folder
// on a NAS, and their process ids mean nothing to each other.
struct TemporaryWriter {
  uint32_t machine = 0;  // a number for the writer's Windows installation; 0 in older names
  uint32_t process = 0;
  int64_t named = 0;  // when the name was made, in seconds since 1970 (UTC); 0 in older names
  // A number of the writing process's own (ThisProcessTag), 0 in older names: a process handed
  // the id of one that was killed tells that one's leftovers from its own copies by it.
  uint32_t tag = 0;
  bool operator==(const TemporaryWriter&) const = default;
};

// The one place that says what a temporary copy's name looks like:
// "~tv<machine>-<process>-<time>-<serial>-<tag><random>.tmp", every number in lower-case hex, the
// tag and the random part four digits each; no two calls give the same name. Names without the
// random part, and of the older form "~tv<process>-<serial>.tmp" (machine and time 0), are still
// recognised.
std::string TemporaryFileName(const TemporaryWriter& writer, uint32_t serial);
// This process's tag, drawn once (1 to 0xffff).
uint32_t ThisProcessTag();
std::optional<TemporaryWriter> TemporaryFileWriter(std::string_view name);

// A temporary copy is abandoned when it cannot be another live pass's: this computer wrote it
// and the process that did has ended, or it was named longer ago than any copy takes.
inline constexpr int64_t kTemporaryCopyLifetime = 24 * 3600;  // seconds
bool TemporaryIsAbandoned(const TemporaryWriter& writer, uint32_t thisMachine,
                          bool writerMayBeRunning, int64_t now);

// How every temporary copy's name starts and ends, whatever the name holds between: passes and
// the watcher leave such files out by these alone.
inline constexpr std::string_view kTemporaryPrefix = "~tv";
inline constexpr std::string_view kTemporarySuffix = ".tmp";
bool IsTemporaryFileName(std::string_view name);

// The one rule for what in a folder is a temporary copy left behind: its writer, told by its name
// alone, not by the hidden attribute (FAT and shares may not keep it, Wine sets it only after the
// file is made). Names of the older form are taken only when hidden: a visible one may be a
// user's file. Whether it may go is then TemporaryIsAbandoned's to say.
std::optional<TemporaryWriter> LeftoverWriter(std::string_view name, bool hidden);

}  // namespace tv
