#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "common/text.h"

namespace tv {

size_t NumberedKeyIndex(std::string_view key, std::string_view prefix) {
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 9 ||
      FoldCase(key.substr(0, prefix.size())) != FoldCase(prefix))
    return 0;
  std::string_view digits = key.substr(prefix.size());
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

std::optional<int64_t> ReadNumberIfAny(std::string_view text, int64_t lo, int64_t hi) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Whole part and fraction kept as digits, so long texts clamp instead of overflowing.
  long double whole = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
    whole = whole * 10 + (text[i] - '0');
  long double fraction = 0;
  if (i < text.size() && text[i] == '.') {
    long double scale = 0.1L;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
      fraction += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  if (!digits) return std::nullopt;
  // Half to even: only an exact .5 goes to the even neighbour.
  long double rounded = whole;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) rounded += 1;
  if (negative) rounded = -rounded;
  if (rounded <= static_cast<long double>(lo)) return lo;
  if (rounded >= static_cast<long double>(hi)) return hi;
  return static_cast<int64_t>(rounded);
}

namespace {

template <typename T>
T ReadField(SettingsStore& store, std::string_view key, std::string_view fallback) {
  std::string text = store.Read(kStartUpSection, key).value_or(std::string(fallback));
  return static_cast<T>(
      ReadNumber(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

std::string FolderKey(size_t n) { return "Folder" + std::to_string(n); }

int16_t ReadFolderCount(const std::optional<std::string>& text) {
  if (!text) return kFolderCountUnknown;
  std::optional<int64_t> count = ReadNumberIfAny(*text, -1, std::numeric_limits<int16_t>::max());
  return count && *count >= 0 ? static_cast<int16_t>(*count) : kFolderCountUnknown;
}

// The entries of every folder key there is, in key order: used when the count is unknown, so a
// list whose count was lost is still seen, and kept by the next save.
std::vector<std::string> ReadAllFolderKeys(SettingsStore& store) {
  std::vector<std::pair<size_t, std::string>> keys;
  for (auto& key : store.Keys(kFoldersSection))
    if (size_t n = NumberedKeyIndex(key, "Folder")) keys.emplace_back(n, std::move(key));
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> entries;
  for (const auto& [n, key] : keys) {
    if (entries.size() == kMaxFolders) break;
    std::string entry = store.Read(kFoldersSection, key).value_or("");
    if (!entry.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void LoadStartUpSettings(SettingsStore& store, SettingsRecord& record) {
  LoadPassChoices(store, record);
  record.backUpPath = store.Read(kStartUpSection, "BackUpPath").value_or("c:\\BackUp");
  record.folderCount = ReadFolderCount(store.Read(kStartUpSection, "Folders"));
  record.backUpType = ReadField<int16_t>(store, "BackUpType", "1");
  record.backUpFreq = ReadField<int32_t>(store, "BackUpFreq", "60");
}

void LoadFolderList(SettingsStore& store, SettingsRecord& record) {
  record.folderList.clear();
  if (record.folderCount < 0) {
    record.folderList = ReadAllFolderKeys(store);
    record.folderCount = static_cast<int16_t>(record.folderList.size());
    return;
  }
  for (int n = 1; n <= record.folderCount; ++n) {
    std::string entry = store.Read(kFoldersSection, FolderKey(n)).value_or("");
    if (!entry.empty()) record.folderList.push_back(std::move(entry));
  }
  record.folderCount = static_cast<int16_t>(record.folderList.size());
}

void SaveStartUpSettings(SettingsStore& store, const SettingsRecord& record) {
  SavePassChoices(store, record);
  store.Write(kStartUpSection, "AppPath", record.appPath);
  store.Write(kStartUpSection, "BackUpPath", record.backUpPath);
  store.Write(kStartUpSection, "Folders", std::to_string(record.folderCount));
  store.Write(kStartUpSection, "BackUpType", std::to_string(record.backUpType));
  store.Write(kStartUpSection, "BackUpFreq", std::to_string(record.backUpFreq));
}

void SaveFolderList(SettingsStore& store, const SettingsRecord& record) {
  int count = std::min<int>(record.folderCount, static_cast<int>(record.folderList.size()));
  if (count <= 0) {
    store.DeleteSection(kFoldersSection);
    return;
  }
  // The new list is written before the old keys go, so an interrupted or failing save never
  // leaves the user with no list at all; afterwards the section holds exactly Folder1..FolderN.
  std::set<std::string> keep;
  bool written = true;
  for (int n = 1; n <= count; ++n) {
    keep.insert(FoldCase(FolderKey(n)));
    written = store.Write(kFoldersSection, FolderKey(n), record.folderList[n - 1]) && written;
  }
  if (!written) return;  // keys beyond the new list still name folders the user had
  // Key names ignore case in the store, so "folder1" is the Folder1 just written.
  for (const auto& key : store.Keys(kFoldersSection))
    if (!keep.count(FoldCase(key))) store.DeleteKey(kFoldersSection, key);
}

bool AppendFolder(SettingsRecord& record, std::string folder) {
  if (record.folderList.size() >= kMaxFolders) return false;
  record.folderList.push_back(std::move(folder));
  record.folderCount = static_cast<int16_t>(record.folderList.size());
  return true;
}

}  // namespace tv
