#include "backup/versions/version_record.h"

#include <charconv>

#include "backup/versions/versions.h"
#include "common/text.h"

namespace tv {

std::string VersionRecordLine(std::string_view versionName, int64_t replaced) {
  return std::to_string(replaced) + "\t" + std::string(versionName) + "\n";
}

namespace {

// Calls take(name, replaced) for each whole line, in order.
template <typename Take>
void ForEachWholeLine(std::string_view text, Take take) {
  for (size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    int64_t replaced = 0;
    auto [last, error] = std::from_chars(line.data(), line.data() + tab, replaced);
    if (error != std::errc() || last != line.data() + tab || replaced < 0) continue;
    std::string_view name = line.substr(tab + 1);
    // A line cut short and written on by the next one names no version (no name holds a tab).
    if (name.find('\t') != std::string_view::npos || !ParseVersionFileName(name)) continue;
    take(name, replaced);
  }
}

}  // namespace

VersionRecord ReadVersionRecord(std::string_view text) {
  VersionRecord record;
  ForEachWholeLine(
      text, [&](std::string_view name, int64_t replaced) { record[FoldCase(name)] = replaced; });
  return record;
}

std::vector<std::pair<std::string, int64_t>> ReadVersionRecordLines(std::string_view text) {
  std::vector<std::pair<std::string, int64_t>> lines;
  std::unordered_map<std::string, size_t> at;  // by folded name: its place in lines
  ForEachWholeLine(text, [&](std::string_view name, int64_t replaced) {
    auto [it, added] = at.emplace(FoldCase(name), lines.size());
    if (added) {
      lines.emplace_back(name, replaced);
      return;
    }
    lines[it->second] = {std::string(name), replaced};
  });
  return lines;
}

}  // namespace tv
