#include "backup/versions/version_record.h"

#include <charconv>

#include "backup/versions/versions.h"
#include "common/text.h"

namespace tv {

std::string VersionRecordLine(std::string_view versionName, int64_t replaced) {
  return std::to_string(replaced) + "\t" + std::string(versionName) + "\n";
}

VersionRecord ReadVersionRecord(std::string_view text) {
  VersionRecord record;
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
    record[FoldCase(name)] = replaced;
  }
  return record;
}

}  // namespace tv
