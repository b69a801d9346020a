#pragma once
// The settings record, its store and the four procedures that move it between the two.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/keep_versions.h"

namespace tv {

// What a pass leaves out when the user has chosen nothing else: the patterns (see
// backup/leave_out.h for their syntax) and the two attribute switches.
std::vector<std::string> DefaultLeaveOutPatterns();
inline constexpr bool kDefaultLeaveOutSystem = true;
inline constexpr bool kDefaultLeaveOutHidden = false;

struct SettingsRecord {
  std::string backUpPath = "c:\\BackUp";
  int16_t backUpType = 1;   // 1 Quick, 2 Schedule, 3 Immediately
  int32_t backUpFreq = 60;  // minutes
  std::vector<std::string> folderList;
  int16_t folderCount = 0;
  std::string appPath;
  // Beside the specified record: what passes leave out, and how long they keep older versions.
  std::vector<std::string> leaveOutPatterns = DefaultLeaveOutPatterns();
  bool leaveOutSystem = kDefaultLeaveOutSystem;
  bool leaveOutHidden = kDefaultLeaveOutHidden;
  KeepVersions keepVersions = kDefaultKeepVersions;
};

// The most folders the list can hold: the stored count is a 16-bit signed value.
inline constexpr size_t kMaxFolders = 32767;
// FolderCount between the two loads when the stored count could not be read (missing, not a
// number, negative, or not text): the list is then read from the folder keys that are there.
inline constexpr int16_t kFolderCountUnknown = -1;

inline constexpr int16_t kQuick = 1;
inline constexpr int16_t kSchedule = 2;
inline constexpr int16_t kImmediately = 3;

// Text values addressed by section and key, under the application name "Marrowick".
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> Read(std::string_view section, std::string_view key) = 0;
  virtual bool Write(std::string_view section, std::string_view key, std::string_view value) = 0;
  // Removes the section and all its values; a missing section is no error.
  virtual bool DeleteSection(std::string_view section) = 0;
  // The names of a section's values, and the removal of one of them.
  virtual std::vector<std::string> Keys(std::string_view section) = 0;
  virtual bool DeleteKey(std::string_view section, std::string_view key) = 0;
};

inline constexpr std::string_view kApplicationName = "Marrowick";
inline constexpr std::string_view kStartUpSection = "Tessvale\\StartUp";
inline constexpr std::string_view kFoldersSection = "Tessvale\\Folders";
inline constexpr std::string_view kExcludeSection = "Tessvale\\Exclude";

// The leading decimal number of a stored text, rounded half to even and held to [lo, hi].
int64_t ReadNumber(std::string_view text, int64_t lo, int64_t hi);
// The same, or nothing when the text holds no number.
std::optional<int64_t> ReadNumberIfAny(std::string_view text, int64_t lo, int64_t hi);

// The n of a value named prefix + n (n as a save writes it: no leading zero; case ignored); 0 for
// any other name.
size_t NumberedKeyIndex(std::string_view key, std::string_view prefix);

void LoadStartUpSettings(SettingsStore& store, SettingsRecord& record);
void LoadFolderList(SettingsStore& store, SettingsRecord& record);
void SaveStartUpSettings(SettingsStore& store, const SettingsRecord& record);
void SaveFolderList(SettingsStore& store, const SettingsRecord& record);
// The values added beside the specified ones (the Exclude key, and the switches and the versions
// choice in StartUp); the start-up procedures above call them. Missing or unusable values give
// the defaults; the pattern list is read as robustly as the folder list.
void LoadPassChoices(SettingsStore& store, SettingsRecord& record);
void SavePassChoices(SettingsStore& store, const SettingsRecord& record);

// Appends a folder as the list's new last entry and counts it; false, with the list unchanged,
// when the list already holds kMaxFolders.
bool AppendFolder(SettingsRecord& record, std::string folder);

}  // namespace tv
