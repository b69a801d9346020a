#include "backup/versions/versions.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "backup/medium/medium_times.h"
#include "paths/paths.h"

namespace tv {

namespace {

namespace chr = std::chrono;

// Seconds from 1601-01-01, where file times count from, to 1970-01-01.
constexpr int64_t kEpochGapSeconds = 11'644'473'600;
// The stamp keeps four digits of year.
constexpr int64_t kLastStampSecond = 253'402'300'799 + kEpochGapSeconds;  // 9999-12-31 23:59:59

// Where the stamp goes: before the last extension, or at the end.
size_t StampPlace(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

// Reads exactly `digits` decimal digits at text[at], moving at past them.
std::optional<int> Digits(std::string_view text, size_t& at, size_t digits) {
  if (text.size() < at + digits) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < digits; ++i) {
    char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += digits;
  return value;
}

bool Expect(std::string_view text, size_t& at, std::string_view literal) {
  if (text.substr(at, literal.size()) != literal) return false;
  at += literal.size();
  return true;
}

// "(2026-12-13 080000 UTC)" or "(2026-12-13 080000 UTC 2)" at the start of text: the stamp, the
// counter, and how many characters it took.
std::optional<VersionName> ReadStamp(std::string_view text, size_t& at) {
  UtcTime t;
  std::optional<int> y, mo, d, h, mi, s;
  if (!Expect(text, at, "(") || !(y = Digits(text, at, 4)) || !Expect(text, at, "-") ||
      !(mo = Digits(text, at, 2)) || !Expect(text, at, "-") || !(d = Digits(text, at, 2)) ||
      !Expect(text, at, " ") || !(h = Digits(text, at, 2)) || !(mi = Digits(text, at, 2)) ||
      !(s = Digits(text, at, 2)) || !Expect(text, at, " UTC"))
    return std::nullopt;
  t = {*y, *mo, *d, *h, *mi, *s};
  VersionName version;
  if (Expect(text, at, " ")) {
    size_t end = text.find(')', at);
    if (end == std::string_view::npos) return std::nullopt;
    auto [last, error] = std::from_chars(text.data() + at, text.data() + end, version.counter);
    if (error != std::errc() || last != text.data() + end) return std::nullopt;
    at = end;
  }
  if (!Expect(text, at, ")")) return std::nullopt;
  version.stamp = FromUtc(t);
  // Only the one spelling VersionFileName writes: no 31 February, no "UTC 1", no "UTC 02".
  if (ToUtc(version.stamp) != t) return std::nullopt;
  return version;
}

}  // namespace

UtcTime ToUtc(int64_t ticks) {
  int64_t seconds = std::clamp<int64_t>(ticks / kTicksPerSecond, 0, kLastStampSecond);
  chr::sys_seconds time{chr::seconds(seconds - kEpochGapSeconds)};
  chr::sys_days day = chr::floor<chr::days>(time);
  chr::year_month_day date{day};
  chr::hh_mm_ss clock{time - day};
  return {static_cast<int>(date.year()),
          static_cast<int>(unsigned(date.month())),
          static_cast<int>(unsigned(date.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()),
          static_cast<int>(clock.seconds().count())};
}

int64_t FromUtc(const UtcTime& t) {
  chr::sys_days day{chr::year{t.year} / chr::month(static_cast<unsigned>(t.month)) /
                    chr::day(static_cast<unsigned>(t.day))};
  int64_t seconds = day.time_since_epoch().count() * 86'400 + t.hour * 3600 + t.minute * 60 +
                    t.second + kEpochGapSeconds;
  return seconds * kTicksPerSecond;
}

std::string VersionsRoot(std::string_view backUpPath) {
  return JoinPath(backUpPath, kVersionsFolder);
}

std::optional<std::string> VersionFolder(std::string_view backUpPath, std::string_view copyFolder) {
  std::string backup = NormalPath(backUpPath), folder = NormalPath(copyFolder);
  if (!IsSameOrInside(folder, backup) || folder.size() <= backup.size()) return std::nullopt;
  std::string root = VersionsRoot(backup);
  if (IsSameOrInside(folder, root)) return std::nullopt;
  return root + folder.substr(backup.size());
}

std::string VersionFileName(std::string_view name, int64_t modified, unsigned counter) {
  UtcTime t = ToUtc(modified);
  char stamp[48];
  int n = snprintf(stamp, sizeof stamp, " (%04d-%02d-%02d %02d%02d%02d UTC", t.year, t.month, t.day,
                   t.hour, t.minute, t.second);
  std::string inserted(stamp, static_cast<size_t>(n));
  if (counter > 1) inserted.append(" ").append(std::to_string(counter));
  inserted += ")";
  size_t place = StampPlace(name);
  std::string out(name.substr(0, place));
  return out.append(inserted).append(name.substr(place));
}

std::optional<VersionName> ParseVersionFileName(std::string_view fileName) {
  // The stamp ends either the whole name or the part before the last dot; whichever it is, the
  // name it came from must give this very name back, so a file named like a version is not
  // mistaken for one.
  for (size_t end : {fileName.size(), fileName.rfind('.')}) {
    if (end == std::string_view::npos || end == 0 || fileName[end - 1] != ')') continue;
    size_t open = fileName.rfind(" (", end);
    if (open == std::string_view::npos) continue;
    size_t at = open + 1;
    auto version = ReadStamp(fileName, at);
    if (!version || at != end) continue;
    version->original = std::string(fileName.substr(0, open));
    version->original.append(fileName.substr(end));
    if (VersionFileName(version->original, version->stamp, version->counter) == fileName)
      return version;
  }
  return std::nullopt;
}

AsOfChoice ChooseAsOf(std::span<const int64_t> versionTimes, std::optional<int64_t> currentTime,
                      int64_t when) {
  AsOfChoice choice;
  std::optional<int64_t> best;
  if (currentTime && *currentTime <= when) {
    choice.pick = AsOfChoice::Pick::Current;
    best = currentTime;
  }
  for (size_t i = 0; i < versionTimes.size(); ++i) {
    if (versionTimes[i] > when || (best && versionTimes[i] <= *best)) continue;
    choice = {AsOfChoice::Pick::Version, i};
    best = versionTimes[i];
  }
  return choice;
}

}  // namespace tv
