#include "backup/versions/version_record.h"

#include <charconv>

#include "backup/versions/versions.h"
#include "common/text.h"

namespace tv {

namespace {

struct RecordLine {
  int64_t replaced = 0;
  std::string_view name;
  std::optional<ContentHash> content;
};

// A whole line, or none. A line cut short and written on by the next one names no version: no
// name holds a tab, and a line has at most two.
std::optional<RecordLine> ParseLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0) return std::nullopt;
  RecordLine parsed;
  auto [last, error] = std::from_chars(line.data(), line.data() + tab, parsed.replaced);
  if (error != std::errc() || last != line.data() + tab || parsed.replaced < 0) return std::nullopt;
  parsed.name = line.substr(tab + 1);
  if (size_t second = parsed.name.find('\t'); second != std::string_view::npos) {
    parsed.content = ParseHashText(parsed.name.substr(second + 1));
    if (!parsed.content) return std::nullopt;
    parsed.name = parsed.name.substr(0, second);
  }
  if (!ParseVersionFileName(parsed.name)) return std::nullopt;
  return parsed;
}

// Calls take(line) for each whole line, in order.
template <typename Take>
void ForEachWholeLine(std::string_view text, Take take) {
  for (size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
    if (auto line = ParseLine(text.substr(0, end))) take(*line);
}

}  // namespace

std::string VersionRecordLine(std::string_view versionName, int64_t replaced,
                              const std::optional<ContentHash>& content) {
  std::string line = std::to_string(replaced);
  line.append(1, '\t').append(versionName);
  if (content) line.append(1, '\t').append(HashText(*content));
  line.append(1, '\n');
  return line;
}

VersionRecord ReadVersionRecord(std::string_view text) {
  VersionRecord record;
  ForEachWholeLine(text,
                   [&](const RecordLine& line) { record[FoldCase(line.name)] = line.replaced; });
  return record;
}

VersionHashes ReadVersionHashes(std::string_view text) {
  VersionHashes hashes;
  // The last line of a name holds, with or without a hash.
  ForEachWholeLine(text, [&](const RecordLine& line) {
    if (line.content)
      hashes[FoldCase(line.name)] = *line.content;
    else
      hashes.erase(FoldCase(line.name));
  });
  return hashes;
}

std::vector<std::pair<std::string, int64_t>> ReadVersionRecordLines(std::string_view text) {
  std::vector<std::pair<std::string, int64_t>> lines;
  std::unordered_map<std::string, size_t> at;  // by folded name: its place in lines
  ForEachWholeLine(text, [&](const RecordLine& line) {
    auto [it, added] = at.emplace(FoldCase(line.name), lines.size());
    if (added) {
      lines.emplace_back(line.name, line.replaced);
      return;
    }
    lines[it->second] = {std::string(line.name), line.replaced};
  });
  return lines;
}

}  // namespace tv
