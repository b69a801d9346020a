#pragma once
// The settings record, its store and the four procedures that move it between the two. The
// program reaches them through SettingsService (settings/settings_service.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/backup_mode.h"
#include "settings/keep_versions.h"

namespace tv {

inline constexpr BackupMode kDefaultMode = BackupMode::Quick;
inline constexpr int32_t kDefaultPeriod = 60;  // minutes
// The shortest period a schedule can keep: 0 would back up every second, less never.
inline constexpr int32_t kMinPeriod = 1;
// What a pass leaves out when the user has chosen nothing else: the patterns (see
// backup/leave_out.h for their syntax) and the two attribute switches.
std::vector<std::string> DefaultLeaveOutPatterns();
inline constexpr bool kDefaultLeaveOutSystem = true;
inline constexpr bool kDefaultLeaveOutHidden = false;
// Warn when no complete backup was made for this many days; 0 never warns.
inline constexpr int32_t kDefaultOverdueDays = 3;
inline constexpr int32_t kMaxOverdueDays = 365;
// "Check the backup's copies regularly": a slice of the copies read back after each pass.
inline constexpr bool kDefaultRollingCheck = true;

// What the backup folder is, kept beside its path: the id in its identity file (empty for
// settings made before ids were kept) and, as hints, its volume's serial number and label.
struct BackupFolderMark {
  std::string id;
  uint32_t serial = 0;
  std::string label;
  bool operator==(const BackupFolderMark&) const = default;
};

// Where backups go until the user picks a folder.
inline constexpr std::string_view kDefaultBackUpPath = "c:\\BackUp";

struct SettingsRecord {
  std::string backUpPath{kDefaultBackUpPath};
  BackupFolderMark backUpMark;  // BackUpId, BackUpSerial and BackUpLabel beside BackUpPath
  BackupMode backUpType = kDefaultMode;
  int32_t backUpFreq = kDefaultPeriod;  // minutes, at least kMinPeriod
  // The folders to back up; the stored count is worked out from it when it is saved.
  std::vector<std::string> folderList;
  std::string appPath;
  // Beside the specified record: what passes leave out, and how long they keep older versions.
  std::vector<std::string> leaveOutPatterns = DefaultLeaveOutPatterns();
  bool leaveOutSystem = kDefaultLeaveOutSystem;
  bool leaveOutHidden = kDefaultLeaveOutHidden;
  KeepVersions keepVersions = kDefaultKeepVersions;
  int32_t overdueDays = kDefaultOverdueDays;  // "Warn when nothing was backed up for N days"
  bool rollingCheck = kDefaultRollingCheck;   // RollingCheck beside them
};

// The most folders the list can hold: the stored count is a 16-bit signed value.
inline constexpr size_t kMaxFolders = 32767;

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
// What the program keeps for itself between runs (not settings the user makes).
inline constexpr std::string_view kStateSection = "Tessvale\\State";

// A decimal number at the start of a text: an optional sign, digits, and an optional fraction
// after decimalSeparator, rounded to the nearest integer with halves going to the even one. A
// whole part beyond 18 digits reads as the largest magnitude there is, outside every field.
struct LeadingNumber {
  std::optional<int64_t> value;  // none when no digit came
  size_t length = 0;             // characters read
};
LeadingNumber ReadLeadingNumber(std::string_view text, std::string_view decimalSeparator);

// The stored number rule: the leading number of a text after its blanks, "." as the decimal
// separator, held to [lo, hi]; nothing (ReadNumber: 0, held to the range) when there is none.
std::optional<int64_t> ReadNumberIfAny(std::string_view text, int64_t lo, int64_t hi);
int64_t ReadNumber(std::string_view text, int64_t lo, int64_t hi);

// The mode a stored number names; none for a number that names no mode.
std::optional<BackupMode> ModeFromNumber(int64_t number);

// Reads BackUpPath, BackUpType and BackUpFreq. A stored mode or period that cannot be used takes
// its default; the returned lines (for the log) tell which.
std::vector<std::string> LoadStartUpSettings(SettingsStore& store, SettingsRecord& record);
// The n of a value named prefix + n (n as a save writes it: no leading zero; case ignored); 0 for
// any other name.
size_t NumberedKeyIndex(std::string_view key, std::string_view prefix);

// A list stored as prefix1..prefixN in one section, with its count in a value of its own.
struct NumberedList {
  std::string_view section;  // where the items are
  std::string_view prefix;   // "Folder" for Folder1, Folder2, ...
  std::string_view countSection;
  std::string_view countKey;
  size_t maxItems;  // a damaged count or a flood of keys cannot make a load read for ever
};
inline constexpr NumberedList kFolderListKeys{kFoldersSection, "Folder", kStartUpSection, "Folders",
                                              kMaxFolders};
inline constexpr NumberedList kPatternListKeys{kExcludeSection, "Pattern", kExcludeSection, "Count",
                                               10000};

// The list's non-empty items. A count that reads (the stored number rule) gives prefix1..count;
// one that is missing or damaged (not a number, negative) gives every item key there is, in
// number order, so a list whose count was lost is still seen. None when there is neither a
// count nor an item key.
std::optional<std::vector<std::string>> ReadNumberedList(SettingsStore& store,
                                                         const NumberedList& list);

// Reads the folder list: the stored count says how many folder keys to read; when it cannot be
// read, every folder key there is counts.
void LoadFolderList(SettingsStore& store, SettingsRecord& record);
// The saves are false when a value could not be written.
bool SaveStartUpSettings(SettingsStore& store, const SettingsRecord& record);
bool SaveFolderList(SettingsStore& store, const SettingsRecord& record);
// The values added beside the specified ones (the Exclude key, and the switches and the versions
// choice in StartUp); the start-up procedures above call them. Missing or unusable values give
// the defaults; the pattern list is read as robustly as the folder list.
void LoadPassChoices(SettingsStore& store, SettingsRecord& record);
bool SavePassChoices(SettingsStore& store, const SettingsRecord& record);

// BackUpPath with BackUpId, BackUpSerial and BackUpLabel beside it: a pass that found the backup
// folder elsewhere, or gave it its id, stores them alone.
void LoadBackupFolder(SettingsStore& store, SettingsRecord& record);
bool SaveBackupFolder(SettingsStore& store, const SettingsRecord& record);

// Appends a folder as the list's new last entry; false, with the list unchanged, when the list
// already holds kMaxFolders.
bool AppendFolder(SettingsRecord& record, std::string folder);

}  // namespace tv
