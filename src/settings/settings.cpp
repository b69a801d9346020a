/*
 * Parses stored number text and moves the settings record to and from a SettingsStore. Every
 * number goes through ReadLeadingNumber and is clamped by ReadNumberIfAny; the readers turn
 * unusable values into defaults, with a note for the log. The start-up load and save run the
 * pass-choice and backup-folder procedures first, then mode, period and the folder count; the
 * folder list itself is loaded and saved on its own, scanning keys with NumberedKeyIndex when the
 * count cannot be read.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

#include "common/text.h"

namespace tv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t CountDigits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  return n;
}

// Whether a fraction's digits round the whole part up, halves to the even neighbour.
bool RoundsUp(std::string_view fraction, bool wholeIsOdd) {
  if (fraction.empty() || fraction[0] < '5') return false;
  if (fraction[0] > '5') return true;
  // Only an exact half goes to the even neighbour: whole 12 with "5" stays 12, 13 with "5" becomes
  // 14, and "51" always rounds up.
  bool moreThanHalf = fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
  return moreThanHalf || wholeIsOdd;
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view text, std::string_view decimalSeparator) {
  std::string_view rest = text;
  bool negative = false;
  // The sign is consumed even when no digit follows; "-" alone then returns no value with length
  // 0.
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  std::string_view whole = rest.substr(0, CountDigits(rest));
  rest.remove_prefix(whole.size());
  std::string_view fraction;
  // The separator belongs to the number even with no digits after it: "7." reads 7 with length 2,
  // "7x" reads 7 with length 1.
  if (!decimalSeparator.empty() && rest.starts_with(decimalSeparator)) {
    std::string_view after = rest.substr(decimalSeparator.size());
    fraction = after.substr(0, CountDigits(after));
    rest = after.substr(fraction.size());
  }
  if (whole.empty() && fraction.empty()) return {};
  LeadingNumber number;
  number.length = text.size() - rest.size();
  // Leading zeros are dropped so they do not count towards the 18 digits; all zeros leave an empty
  // whole part that reads 0.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  int64_t magnitude = std::numeric_limits<int64_t>::max();
  // 18 digits always fit in int64_t with room for the round-up; a longer whole part takes the
  // maximum and ignores the fraction, so a clamp puts it at hi, or at lo when negative.
  if (whole.size() <= 18) {
    magnitude = 0;
    for (char c : whole) magnitude = magnitude * 10 + (c - '0');
    if (RoundsUp(fraction, magnitude % 2 != 0)) ++magnitude;
  }
  number.value = negative ? -magnitude : magnitude;
  return number;
}

std::optional<int64_t> ReadNumberIfAny(std::string_view text, int64_t lo, int64_t hi) {
  // Only spaces and tabs are skipped; an empty or all-blank text has no number.
  size_t blanks = text.find_first_not_of(" \t");
  if (blanks == std::string_view::npos) return std::nullopt;
  // Trailing text is ignored, so "  42 minutes" reads 42; ReadNumberIfAny("500", 0, 365) then
  // gives 365.
  std::optional<int64_t> value = ReadLeadingNumber(text.substr(blanks), ".").value;
  if (!value) return std::nullopt;
  return std::clamp(*value, lo, hi);
}

size_t NumberedKeyIndex(std::string_view key, std::string_view prefix) {
  // At most nine digits, so n stays below one billion; "Folder" alone has no digits and gives 0.
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 9 ||
      FoldCase(key.substr(0, prefix.size())) != FoldCase(prefix))
    return 0;
  std::string_view digits = key.substr(prefix.size());
  // A leading zero is refused, so "Folder01" is not taken for Folder1.
  if (digits[0] == '0') return 0;
  size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

int64_t ReadNumber(std::string_view text, int64_t lo, int64_t hi) {
  return ReadNumberIfAny(text, lo, hi).value_or(std::clamp<int64_t>(0, lo, hi));
}

std::optional<BackupMode> ModeFromNumber(int64_t number) {
  // Only the three enumerators' own underlying values name a mode; any other number gives none.
  switch (number) {
    case static_cast<int64_t>(BackupMode::Quick):
    case static_cast<int64_t>(BackupMode::Schedule):
    case static_cast<int64_t>(BackupMode::Immediately):
      return static_cast<BackupMode>(number);
    default:
      return std::nullopt;
  }
}

namespace {

// The stored text of a number field, or its default's text when it is not stored.
std::string FieldText(SettingsStore& store, std::string_view key, int64_t fallback) {
  // A missing value reads as the default's text, which passes the same checks, so it gives no
  // note.
  return store.Read(kStartUpSection, key).value_or(std::to_string(fallback));
}

BackupMode ReadMode(SettingsStore& store, std::vector<std::string>& notes) {
  std::string text = FieldText(store, "BackUpType", static_cast<int>(kDefaultMode));
  std::optional<BackupMode> mode = ModeFromNumber(
      ReadNumber(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
  if (mode) return *mode;
  notes.push_back(
      "Setting BackUpType \"" + text +
      "\" is not a mode (1 Quick, 2 Schedule, 3 Immediately); the default, Quick, is used.");
  return kDefaultMode;
}

int32_t ReadPeriod(SettingsStore& store, std::vector<std::string>& notes) {
  std::string text = FieldText(store, "BackUpFreq", kDefaultPeriod);
  int64_t period =
      ReadNumber(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  // "90.5" rounds to 90 (half to even) and is kept; "0", "-5" or "abc" (read as 0) add a note and
  // give 60.
  if (period >= kMinPeriod) return static_cast<int32_t>(period);
  notes.push_back("Setting BackUpFreq \"" + text + "\" is not a period of " +
                  std::to_string(kMinPeriod) + " minute or more; the default, " +
                  std::to_string(kDefaultPeriod) + ", is used.");
  return kDefaultPeriod;
}

std::string FolderKey(size_t n) { return "Folder" + std::to_string(n); }

// The stored count of folder keys; none when it is missing, not a number or negative.
std::optional<size_t> ReadFolderCount(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // The lower bound -1 keeps every negative count negative, so it is refused rather than read as
  // 0; "40000" is held at 32767.
  std::optional<int64_t> count = ReadNumberIfAny(*text, -1, std::numeric_limits<int16_t>::max());
  if (!count || *count < 0) return std::nullopt;
  return static_cast<size_t>(*count);
}

// The count the store keeps for the list: a 16-bit value.
size_t StoredCount(const SettingsRecord& record) {
  return std::min(record.folderList.size(), kMaxFolders);
}

// The entries of every folder key there is, in key order: used when the count is unknown, so a
// list whose count was lost is still seen, and kept by the next save.
std::vector<std::string> ReadAllFolderKeys(SettingsStore& store) {
  std::vector<std::pair<size_t, std::string>> keys;
  for (auto& key : store.Keys(kFoldersSection))
    if (size_t n = NumberedKeyIndex(key, "Folder")) keys.emplace_back(n, std::move(key));
  // Sorted by index, so Folder2 comes before Folder10; names such as Folder01 got index 0 and were
  // left out above.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> entries;
  for (const auto& [n, key] : keys) {
    // At most kMaxFolders non-empty entries; empty or missing values are skipped and leave no gap.
    if (entries.size() == kMaxFolders) break;
    std::string entry = store.Read(kFoldersSection, key).value_or("");
    if (!entry.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::vector<std::string> LoadStartUpSettings(SettingsStore& store, SettingsRecord& record) {
  std::vector<std::string> notes;
  LoadPassChoices(store, record);
  LoadBackupFolder(store, record);
  record.backUpType = ReadMode(store, notes);
  record.backUpFreq = ReadPeriod(store, notes);
  return notes;
}

void LoadFolderList(SettingsStore& store, SettingsRecord& record) {
  std::optional<size_t> count = ReadFolderCount(store.Read(kStartUpSection, "Folders"));
  // Only a missing or unreadable count falls back to scanning the keys; a stored 0 gives an empty
  // list.
  if (!count) {
    record.folderList = ReadAllFolderKeys(store);
    return;
  }
  // Keys from 1 to the count that are missing or empty are skipped, so the list can be shorter
  // than the count; keys beyond it are not read.
  record.folderList.clear();
  for (size_t n = 1; n <= *count; ++n) {
    std::string entry = store.Read(kFoldersSection, FolderKey(n)).value_or("");
    if (!entry.empty()) record.folderList.push_back(std::move(entry));
  }
}

bool SaveStartUpSettings(SettingsStore& store, const SettingsRecord& record) {
  bool written = SavePassChoices(store, record);
  written = SaveBackupFolder(store, record) && written;
  // The count written here agrees with the stored keys only once SaveFolderList has run with the
  // same record.
  const std::pair<const char*, std::string> values[] = {
      {"AppPath", record.appPath},
      {"Folders", std::to_string(StoredCount(record))},
      {"BackUpType", std::to_string(static_cast<int>(record.backUpType))},
      {"BackUpFreq", std::to_string(record.backUpFreq)},
  };
  for (const auto& [key, value] : values)
    written = store.Write(kStartUpSection, key, value) && written;
  return written;
}

bool SaveFolderList(SettingsStore& store, const SettingsRecord& record) {
  size_t count = StoredCount(record);
  // An empty list removes the whole section rather than leaving old keys behind.
  if (count == 0) return store.DeleteSection(kFoldersSection);
  // The new list is written before the old keys go, so an interrupted or failing save never
  // leaves the user with no list at all; afterwards the section holds exactly Folder1..FolderN.
  std::set<std::string> keep;
  bool written = true;
  for (size_t n = 1; n <= count; ++n) {
    keep.insert(FoldCase(FolderKey(n)));
    written = store.Write(kFoldersSection, FolderKey(n), record.folderList[n - 1]) && written;
  }
  if (!written) return false;  // keys beyond the new list still name folders the user had
  // Key names ignore case in the store, so "folder1" is the Folder1 just written.
  for (const auto& key : store.Keys(kFoldersSection))
    if (!keep.count(FoldCase(key))) store.DeleteKey(kFoldersSection, key);
  // Removals are not checked: true means every item of the new list was written.
  return true;
}

void LoadBackupFolder(SettingsStore& store, SettingsRecord& record) {
  record.backUpPath = store.Read(kStartUpSection, "BackUpPath").value_or("c:\\BackUp");
  // Cleared first so no part of an earlier mark survives a missing or unusable value.
  record.backUpMark = {};
  std::string id = store.Read(kStartUpSection, "BackUpId").value_or("");
  // Anything but an id as the program writes it counts as none: the next pass gives one.
  if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos)
    record.backUpMark.id = id;
  std::string serial = store.Read(kStartUpSection, "BackUpSerial").value_or("");
  // Eight hex digits at most always fit in 32 bits; any other text leaves the serial at 0.
  if (!serial.empty() && serial.size() <= 8 &&
      serial.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
    record.backUpMark.serial = static_cast<uint32_t>(std::stoul(serial, nullptr, 16));
  record.backUpMark.label = store.Read(kStartUpSection, "BackUpLabel").value_or("");
}

bool SaveBackupFolder(SettingsStore& store, const SettingsRecord& record) {
  bool written = store.Write(kStartUpSection, "BackUpPath", record.backUpPath);
  char serial[16];
  // Eight upper-case hex digits, zero-padded (0x1A2B is stored as 00001A2B), which
  // LoadBackupFolder reads back.
  snprintf(serial, sizeof serial, "%08X", static_cast<unsigned>(record.backUpMark.serial));
  written = store.Write(kStartUpSection, "BackUpId", record.backUpMark.id) && written;
  written = store.Write(kStartUpSection, "BackUpSerial", serial) && written;
  return store.Write(kStartUpSection, "BackUpLabel", record.backUpMark.label) && written;
}

bool AppendFolder(SettingsRecord& record, std::string folder) {
  if (record.folderList.size() >= kMaxFolders) return false;
  record.folderList.push_back(std::move(folder));
  return true;
}

}  // namespace tv
