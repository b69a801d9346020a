/*
 * Works on Windows paths as plain text, without touching the file system. It normalises their
 * spelling, decides whether a path is full or lies inside another, builds where a source folder's
 * copies go below a backup folder, and matches names against "*" and "?" patterns. A temporary
 * copy's name carries its writer's numbers in hex: TemporaryFileName writes them,
 * TemporaryFileWriter parses them back, and LeftoverWriter and TemporaryIsAbandoned use that alone
 * to decide whether a leftover copy may be removed.
 */
#include "paths/paths.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>

#include "common/text.h"

namespace tv {

namespace {

// NormalPath, folded: one spelling per folder.
std::string ComparableForm(std::string_view path) { return FoldCase(NormalPath(path)); }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string NormalPath(std::string_view path) {
  std::string slashed = WithBackslashes(path);
  // A leading "\\" marks a network path: its server and share become the first two parts, which
  // ".." cannot remove.
  bool network = slashed.starts_with("\\\\");
  std::vector<std::string_view> parts;
  std::string_view rest = slashed;
  while (!rest.empty()) {
    size_t slash = rest.find('\\');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Skipping empty parts drops doubled and trailing "\", so "D:\" leaves only the part "D:".
    if (part.empty() || part == ".") continue;
    // ".." never climbs above the drive, or the server and share of a network path.
    if (part == "..") {
      if (parts.size() > (network ? 2u : 1u)) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // Example: "\\srv\share\..\x" keeps srv and share, because ".." cannot pop them, and gives
  // "\\srv\share\x".
  std::string out = network ? "\\\\" : slashed.starts_with("\\") ? "\\" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

bool IsDriveRoot(std::string_view path) {
  std::string form = ComparableForm(path);
  // Folding and normalising first makes "d:\" and "D:/" both two characters long, so both count as
  // a drive root.
  return form.size() == 2 && IsDriveLetter(form[0]) && form[1] == ':';
}

std::string WithBackslashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

bool IsFullPath(std::string_view path) {
  std::string slashed = WithBackslashes(path);
  std::string_view p = slashed;
  // The drive form needs a letter, a colon and "\", so "C:" and "C:Docs" fail on the third
  // character.
  if (p.size() >= 3 && IsDriveLetter(p[0]) && p[1] == ':' && p[2] == '\\') return true;
  if (!p.starts_with("\\\\")) return false;
  // A server and a share; "\\?\" and "\\.\" name devices, not folders.
  p.remove_prefix(2);
  size_t slash = p.find('\\');
  std::string_view server = p.substr(0, slash);
  if (server.empty() || server == "?" || server == "." || slash == std::string_view::npos)
    return false;
  std::string_view share = p.substr(slash + 1);
  // The share must be present and must not start with another "\", so "\\srv", "\\srv\" and
  // "\\srv\\x" are not full paths.
  return !share.empty() && share[0] != '\\';
}

bool IsUsableBackupFolder(std::string_view backUpPath) {
  // Appending "\" lets a bare drive "D:" pass as "D:\", while a path that is already full stays
  // full.
  return IsFullPath(std::string(backUpPath) + "\\");
}

std::string DestinationFolder(std::string_view backUpPath, std::string_view source) {
  std::string destination = std::string(backUpPath) + "\\" + std::string(FirstChars(source, 1));
  size_t slash = source.find('\\');
  if (slash != std::string_view::npos) destination += source.substr(slash);
  return destination;
}

std::vector<std::string> DestinationLevels(std::string_view backUpPath, std::string_view source) {
  std::vector<std::string> levels;
  std::string folder = std::string(backUpPath) + "\\" + std::string(FirstChars(source, 1));
  levels.push_back(folder);
  size_t p = source.find('\\');
  if (p == std::string_view::npos) return levels;
  // Example: "B:" with "C:\Docs\Work" gives "B:\C", then "B:\C\Docs" in the loop, then
  // "B:\C\Docs\Work" after it; for "C:\" the loop never runs and the last level is "B:\C\".
  for (size_t q = source.find('\\', p + 1); q != std::string_view::npos;
       p = q, q = source.find('\\', p + 1)) {
    folder += source.substr(p, q - p);
    levels.push_back(folder);
  }
  folder += source.substr(p);
  levels.push_back(folder);
  return levels;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder also gets the "\", so JoinPath("", "a") gives "\a".
  if (out.empty() || out.back() != '\\') out += '\\';
  out += name;
  return out;
}

bool IsSameOrInside(std::string_view path, std::string_view folder) {
  std::string p = ComparableForm(path), f = ComparableForm(folder);
  // An empty folder is taken to contain nothing, not everything.
  if (f.empty()) return false;
  // The check for "\" right after the folder keeps "C:\Docs2" from counting as inside "C:\Docs".
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\');
}

std::string TemporaryFileName(const TemporaryWriter& writer, uint32_t serial) {
  // Computers cloned from one image share their machine number, and their process ids and
  // clocks may meet too: a random part keeps their names apart in a shared backup folder.
  thread_local std::mt19937 random{std::random_device{}()};
  char name[80];
  snprintf(name, sizeof name,
           "~tv%08" PRIx32 "-%" PRIx32 "-%" PRIx64 "-%" PRIx32 "-%04" PRIx32 "%04" PRIx32 ".tmp",
           writer.machine, writer.process, static_cast<uint64_t>(writer.named), serial,
           writer.tag & 0xffff, static_cast<uint32_t>(random()) & 0xffff);
  return name;
}

uint32_t ThisProcessTag() {
  // The tag is drawn on the first call and kept for the process; the range starts at 1, so it is
  // never 0, the value older names carry.
  static const uint32_t tag = [] {
    std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(1, 0xffff)(random);
  }();
  return tag;
}

std::optional<TemporaryWriter> TemporaryFileWriter(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  std::vector<uint64_t> numbers;
  // Cuts off the three-character prefix and the four-character suffix, leaving the dash-separated
  // hex numbers.
  std::string_view rest = name.substr(3, name.size() - 7);
  for (;;) {
    std::string_view digits = rest.substr(0, rest.find('-'));
    // Each number must be 1 to 8 lower-case hex digits, which also keeps stoull from throwing or
    // overflowing.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdef") != std::string_view::npos)
      return std::nullopt;
    numbers.push_back(std::stoull(std::string(digits), nullptr, 16));
    if (digits.size() == rest.size()) break;
    rest.remove_prefix(digits.size() + 1);
  }
  // Two numbers make the oldest form, which holds only the process and the serial.
  if (numbers.size() == 2) return TemporaryWriter{0, static_cast<uint32_t>(numbers[0]), 0};
  // Four numbers: the form before the random part.
  if ((numbers.size() != 4 && numbers.size() != 5) || numbers[0] == 0) return std::nullopt;
  // The fifth number holds the tag and then the random part; shifting by 16 keeps the tag, so 00a3
  // followed by 1f2e reads as 0x00a31f2e, with tag 0xa3.
  uint32_t tag = numbers.size() == 5 ? static_cast<uint32_t>(numbers[4] >> 16) : 0;
  return TemporaryWriter{static_cast<uint32_t>(numbers[0]), static_cast<uint32_t>(numbers[1]),
                         static_cast<int64_t>(numbers[2]), tag};
}

bool TemporaryIsAbandoned(const TemporaryWriter& writer, uint32_t thisMachine,
                          bool writerMayBeRunning, int64_t now) {
  // Older names carry no machine: they were this computer's (hidden ones only, the walk sees to
  // that), as before.
  bool ours = writer.machine == thisMachine || writer.machine == 0;
  // A copy of this computer's whose writer is not running is abandoned at once; any other copy
  // only once it is older than kTemporaryCopyLifetime, and never when its name carries no time.
  if (ours && !writerMayBeRunning) return true;
  return writer.named != 0 && now - writer.named > kTemporaryCopyLifetime;
}

bool IsTemporaryFileName(std::string_view name) {
  std::string folded = FoldCase(name);
  // Case is folded, so "~TV...TMP" counts too, and the name must hold something between the prefix
  // and the suffix.
  return folded.size() > kTemporaryPrefix.size() + kTemporarySuffix.size() &&
         folded.starts_with(kTemporaryPrefix) && folded.ends_with(kTemporarySuffix);
}

std::optional<TemporaryWriter> LeftoverWriter(std::string_view name, bool hidden) {
  std::optional<TemporaryWriter> writer = TemporaryFileWriter(name);
  if (writer && writer->machine == 0 && !hidden) return std::nullopt;
  return writer;
}

std::string_view ParentOf(std::string_view path) {
  size_t slash = path.find_last_of('\\');
  if (slash == std::string_view::npos) return path;
  // A root's parent keeps its "\": "C:\a" gives "C:\", and "\a" gives "\".
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// With no "\", rfind gives npos and npos + 1 wraps to 0, so the whole path is its own name.
std::string_view NameOf(std::string_view path) { return path.substr(path.rfind('\\') + 1); }

namespace {
// Bytes of the UTF-8 character that starts at text[i]: "?" takes one character, not one byte.
size_t CharBytes(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  // The count comes from the lead byte alone; a stray continuation byte counts as one, and the
  // result never runs past the end of the text.
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(n, text.size() - i);
}
}  // namespace

bool NameMatchesPattern(std::string_view name, std::string_view pattern) {
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharBytes(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The last "*" takes one more character and the rest is tried again.
      p = starP;
      starN += CharBytes(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace tv
