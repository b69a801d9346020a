// The settings added beside the specified ones: what passes leave out (the Exclude key with
// Pattern1..PatternN and its Count, the two switches in StartUp) and how long older versions are
// kept (KeepVersions in StartUp).
#include <algorithm>
#include <set>

#include "common/text.h"
#include "settings/settings.h"

namespace tv {

namespace {

constexpr std::string_view kPatternPrefix = "Pattern";
constexpr std::string_view kCountKey = "Count";
constexpr std::string_view kLeaveOutSystemKey = "LeaveOutSystem";
constexpr std::string_view kLeaveOutHiddenKey = "LeaveOutHidden";
constexpr std::string_view kKeepVersionsKey = "KeepVersions";
constexpr std::string_view kOverdueDaysKey = "OverdueDays";
// Far more than anyone types; a damaged count cannot make a load read for ever.
constexpr size_t kMaxPatterns = 10000;

std::string PatternKey(size_t n) { return std::string(kPatternPrefix) + std::to_string(n); }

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

// The list as stored. A count that reads gives Pattern1..Count; one that is missing or damaged
// gives every pattern key there is, in number order. A key with neither (never saved, deleted, or
// emptied by hand) gives nothing: the defaults then.
std::optional<std::vector<std::string>> ReadPatterns(SettingsStore& store) {
  std::optional<std::string> countText = store.Read(kExcludeSection, kCountKey);
  std::optional<int64_t> count =
      countText ? ReadNumberIfAny(*countText, -1, kMaxPatterns) : std::nullopt;
  if (count && *count >= 0 && TrimBlanks(*countText).find('.') == std::string_view::npos) {
    std::vector<std::string> patterns;
    for (int64_t n = 1; n <= *count; ++n) {
      std::string pattern = store.Read(kExcludeSection, PatternKey(n)).value_or("");
      if (!TrimBlanks(pattern).empty()) patterns.emplace_back(TrimBlanks(pattern));
    }
    return patterns;
  }
  std::vector<std::pair<size_t, std::string>> keys;
  for (auto& key : store.Keys(kExcludeSection))
    if (size_t n = NumberedKeyIndex(key, kPatternPrefix)) keys.emplace_back(n, std::move(key));
  if (keys.empty()) return std::nullopt;
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> patterns;
  for (const auto& [n, key] : keys) {
    if (patterns.size() == kMaxPatterns) break;
    std::string pattern = store.Read(kExcludeSection, key).value_or("");
    if (!TrimBlanks(pattern).empty()) patterns.emplace_back(TrimBlanks(pattern));
  }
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
}

void SavePassChoices(SettingsStore& store, const SettingsRecord& record) {
  store.Write(kStartUpSection, kLeaveOutSystemKey, record.leaveOutSystem ? "1" : "0");
  store.Write(kStartUpSection, kLeaveOutHiddenKey, record.leaveOutHidden ? "1" : "0");
  store.Write(kStartUpSection, kKeepVersionsKey,
              std::to_string(static_cast<int>(record.keepVersions)));
  store.Write(kStartUpSection, kOverdueDaysKey, std::to_string(record.overdueDays));
  // As with the folder list: the new list first, then its count, and only then the old keys go,
  // so a save cut short never leaves the user with no list.
  size_t count = std::min(record.leaveOutPatterns.size(), kMaxPatterns);
  std::set<std::string> keep{FoldCase(kCountKey)};
  bool written = true;
  for (size_t n = 1; n <= count; ++n) {
    keep.insert(FoldCase(PatternKey(n)));
    written =
        store.Write(kExcludeSection, PatternKey(n), record.leaveOutPatterns[n - 1]) && written;
  }
  written = store.Write(kExcludeSection, kCountKey, std::to_string(count)) && written;
  if (!written) return;
  for (const auto& key : store.Keys(kExcludeSection))
    if (!keep.count(FoldCase(key))) store.DeleteKey(kExcludeSection, key);
}

}  // namespace tv
