// The settings added beside the specified ones: what passes leave out (the Exclude key with
// Pattern1..PatternN and its Count, the two switches in StartUp) and how long older versions are
// kept (KeepVersions in StartUp), when to warn (OverdueDays) and the rolling check (RollingCheck).
#include <algorithm>
#include <set>

#include "common/text.h"
#include "settings/settings.h"

namespace tv {

namespace {

constexpr std::string_view kLeaveOutSystemKey = "LeaveOutSystem";
constexpr std::string_view kLeaveOutHiddenKey = "LeaveOutHidden";
constexpr std::string_view kKeepVersionsKey = "KeepVersions";
constexpr std::string_view kOverdueDaysKey = "OverdueDays";
constexpr std::string_view kRollingCheckKey = "RollingCheck";
constexpr size_t kMaxPatterns = kPatternListKeys.maxItems;

std::string PatternKey(size_t n) {
  return std::string(kPatternListKeys.prefix) + std::to_string(n);
}

std::optional<bool> ReadSwitch(SettingsStore& store, std::string_view key) {
  std::optional<std::string> text = store.Read(kStartUpSection, key);
  if (!text) return std::nullopt;
  std::string_view value = TrimBlanks(*text);
  if (value == "1") return true;
  if (value == "0") return false;
  return std::nullopt;
}

KeepVersions ReadKeepVersions(SettingsStore& store) {
  std::optional<std::string> text = store.Read(kStartUpSection, kKeepVersionsKey);
  std::string_view value = text ? TrimBlanks(*text) : std::string_view();
  if (value.size() == 1 && value[0] >= '0' && value[0] <= '3')
    return static_cast<KeepVersions>(value[0] - '0');
  return kDefaultKeepVersions;
}

// The patterns as stored, blanks around them dropped. No list at all gives nothing: the
// defaults then.
std::optional<std::vector<std::string>> ReadPatterns(SettingsStore& store) {
  std::optional<std::vector<std::string>> stored = ReadNumberedList(store, kPatternListKeys);
  if (!stored) return std::nullopt;
  std::vector<std::string> patterns;
  for (const auto& pattern : *stored)
    if (!TrimBlanks(pattern).empty()) patterns.emplace_back(TrimBlanks(pattern));
  return patterns;
}

}  // namespace

std::vector<std::string> DefaultLeaveOutPatterns() {
  return {"~$*", "Thumbs.db", "desktop.ini", "$RECYCLE.BIN\\", "System Volume Information\\"};
}

void LoadPassChoices(SettingsStore& store, SettingsRecord& record) {
  record.leaveOutPatterns = ReadPatterns(store).value_or(DefaultLeaveOutPatterns());
  record.leaveOutSystem = ReadSwitch(store, kLeaveOutSystemKey).value_or(kDefaultLeaveOutSystem);
  record.leaveOutHidden = ReadSwitch(store, kLeaveOutHiddenKey).value_or(kDefaultLeaveOutHidden);
  record.keepVersions = ReadKeepVersions(store);
  std::optional<std::string> overdue = store.Read(kStartUpSection, kOverdueDaysKey);
  std::optional<int64_t> days =
      overdue ? ReadNumberIfAny(*overdue, 0, kMaxOverdueDays) : std::nullopt;
  record.overdueDays = days ? static_cast<int32_t>(*days) : kDefaultOverdueDays;
  record.rollingCheck = ReadSwitch(store, kRollingCheckKey).value_or(kDefaultRollingCheck);
}

bool SavePassChoices(SettingsStore& store, const SettingsRecord& record) {
  bool switches =
      store.Write(kStartUpSection, kLeaveOutSystemKey, record.leaveOutSystem ? "1" : "0");
  switches = store.Write(kStartUpSection, kLeaveOutHiddenKey, record.leaveOutHidden ? "1" : "0") &&
             switches;
  switches = store.Write(kStartUpSection, kKeepVersionsKey,
                         std::to_string(static_cast<int>(record.keepVersions))) &&
             switches;
  switches =
      store.Write(kStartUpSection, kOverdueDaysKey, std::to_string(record.overdueDays)) && switches;
  switches =
      store.Write(kStartUpSection, kRollingCheckKey, record.rollingCheck ? "1" : "0") && switches;
  // As with the folder list: the new list first, then its count, and only then the old keys go,
  // so a save cut short never leaves the user with no list.
  size_t count = std::min(record.leaveOutPatterns.size(), kMaxPatterns);
  std::set<std::string> keep{FoldCase(kPatternListKeys.countKey)};
  bool written = true;
  for (size_t n = 1; n <= count; ++n) {
    keep.insert(FoldCase(PatternKey(n)));
    written =
        store.Write(kExcludeSection, PatternKey(n), record.leaveOutPatterns[n - 1]) && written;
  }
  written =
      store.Write(kExcludeSection, kPatternListKeys.countKey, std::to_string(count)) && written;
  if (!written) return false;
  for (const auto& key : store.Keys(kExcludeSection))
    if (!keep.count(FoldCase(key))) store.DeleteKey(kExcludeSection, key);
  return switches;
}

}  // namespace tv
