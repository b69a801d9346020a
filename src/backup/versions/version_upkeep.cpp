#include "backup/versions/version_upkeep.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <unordered_map>

#include "backup/versions/version_record.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

constexpr int64_t kForever = INT64_MAX;
constexpr uint64_t kGigabyte = 1ull << 30;
constexpr int kMassChangeFiles = 100;
// Lines of versions gone that a versions record may hold before it is written anew.
constexpr size_t kRecordSlack = 16;

// The interval a version's age puts it in, or 0 when it is too old to keep at all.
int64_t IntervalFor(int64_t age, int64_t keptAge) {
  if (age >= keptAge) return 0;
  if (age < kTicksPerHour) return 30 * kTicksPerSecond;
  if (age < kTicksPerDay) return kTicksPerHour;
  if (age < 30 * kTicksPerDay) return kTicksPerDay;
  return 7 * kTicksPerDay;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

using Components = std::vector<std::string>;

Components Split(std::string_view relative) {
  Components parts;
  while (!relative.empty()) {
    size_t slash = relative.find('\\');
    if (slash) parts.push_back(FoldCase(relative.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return parts;
}

std::string Join(const Components& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "\\") + part;
  return out;
}

// The record: the time of the last thinning, then the folder it stopped after when its time ran
// out (empty when it went through).
struct UpkeepRecord {
  int64_t last = 0;
  Components stoppedAfter;
};

std::optional<UpkeepRecord> ReadRecord(std::optional<std::string> text) {
  // Written in place where the medium renames nothing: a write cut short lacks the last line
  // break, and thinning then runs.
  if (!text || !text->ends_with('\n')) return std::nullopt;
  UpkeepRecord record;
  size_t end = text->find('\n');
  std::string first = text->substr(0, end);
  char* stop = nullptr;
  record.last = std::strtoll(first.c_str(), &stop, 10);
  if (first.empty() || *stop) return std::nullopt;
  if (end != std::string::npos) {
    std::string rest = text->substr(end + 1);
    if (!rest.empty() && rest.back() == '\n') rest.pop_back();
    record.stoppedAfter = Split(rest);
  }
  return record;
}

// One pass over the versions tree, in a fixed order (names sorted, case ignored) so that a run
// cut short can go on where it stopped.
class TreeTending {
 public:
  TreeTending(VersionShelf& shelf, std::string backup, KeepVersions keep, int64_t now,
              const std::function<int64_t()>& clock, const std::function<bool()>& stop, bool thin,
              Components resumeAfter)
      : shelf_(shelf),
        backup_(std::move(backup)),
        keep_(keep),
        now_(now),
        clock_(clock),
        stop_(stop),
        thin_(thin),
        resumeAfter_(std::move(resumeAfter)) {}

  // False when the time ran out; stoppedAfter then names the last folder done. at holds the
  // folder's place below the versions tree, its names folded.
  bool Walk(const std::string& folder, Components& at) {
    std::vector<FolderEntry> entries;
    if (shelf_.List(folder, entries)) return true;
    bool doneBefore = !resumeAfter_.empty() && !(resumeAfter_ < at);
    if (!doneBefore) {
      Tend(folder, entries);
      // Checked after a folder below the root, so that every run gets at least one done.
      if (!at.empty() && (clock_() - now_ > kUpkeepTimeLimit || (stop_ && stop_()))) {
        stoppedAfter = at;
        return false;
      }
    }
    std::vector<std::pair<std::string, std::string>> subfolders;
    for (const auto& entry : entries)
      if (entry.isFolder && !entry.isLink)
        subfolders.emplace_back(FoldCase(entry.name), entry.name);
    std::sort(subfolders.begin(), subfolders.end());
    for (const auto& [folded, name] : subfolders) {
      at.push_back(folded);
      // A tree wholly before the place a cut-short run stopped was done by that run.
      bool done = !resumeAfter_.empty() && at < resumeAfter_ && !IsPrefix(at, resumeAfter_);
      bool going = done || Walk(JoinPath(folder, name), at);
      at.pop_back();
      if (!going) return false;
    }
    return true;
  }

  std::vector<KeptVersionFile> kept;
  Components stoppedAfter;
  int thinnedOut = 0;
  uint64_t thinnedBytes = 0;

 private:
  static bool IsPrefix(const Components& a, const Components& b) {
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

  // One folder of versions: each file's versions thinned, the rest gathered for the room rule.
  void Tend(const std::string& folder, const std::vector<FolderEntry>& entries) {
    struct Version {
      const FolderEntry* entry;
      int64_t stamp;
    };
    std::map<std::string, std::vector<Version>> files;
    for (const auto& entry : entries) {
      if (entry.isFolder) continue;
      if (auto writer = LeftoverWriter(entry.name, entry.hidden)) {
        shelf_.RemoveAbandonedTemporary(JoinPath(folder, entry.name), *writer);
        continue;
      }
      if (auto version = ParseVersionFileName(entry.name))
        files[FoldCase(version->original)].push_back({&entry, version->stamp});
    }
    if (files.empty()) return;
    VersionHashes hashes;  // what the versions hold, kept when the record is written anew
    std::optional<VersionRecord> record = ReadRecordIn(folder, entries, hashes);
    // The current copies, for when each newest version was replaced.
    std::vector<FolderEntry> copyEntries;
    std::unordered_map<std::string, int64_t> copies;
    std::string copyFolder = JoinPath(backup_, Relative(folder));
    if (!shelf_.List(copyFolder, copyEntries))
      for (const auto& copy : copyEntries)
        if (!copy.isFolder) copies.emplace(FoldCase(copy.name), copy.stamp.modified);
    std::string recordText;  // the record's lines of the versions that stay
    for (auto& [name, versions] : files) {
      std::vector<int64_t> stamps;
      for (const auto& v : versions) stamps.push_back(v.stamp);
      auto copy = copies.find(name);
      std::optional<int64_t> current;
      if (copy != copies.end()) current = copy->second;
      std::vector<int64_t> retired = RetiredTimes(stamps, current);
      // A copy older than its newest version went back in time at some moment not known: that
      // version counts as replaced now, so it is never thinned away before its time.
      if (current && *current < *std::max_element(stamps.begin(), stamps.end()))
        for (size_t i = 0; i < retired.size(); ++i)
          if (stamps[i] > *current) retired[i] = std::max(retired[i], now_);
      // Where the record tells when a version was replaced, that holds: the times above are
      // only what the names allow (a copy from an archive can carry any old time). The file
      // system's change time is never asked: any copy of the backup drive resets it.
      std::vector<bool> recorded(versions.size(), false);
      if (record)
        for (size_t i = 0; i < versions.size(); ++i)
          if (auto it = record->find(FoldCase(versions[i].entry->name)); it != record->end()) {
            retired[i] = it->second;
            recorded[i] = true;
          }
      std::vector<bool> keep(versions.size(), true);
      if (thin_) keep = VersionsToKeep(retired, now_, keep_);
      for (size_t i = 0; i < versions.size(); ++i) {
        std::string path = JoinPath(folder, versions[i].entry->name);
        uint64_t size = versions[i].entry->stamp.size;
        if (!keep[i] && shelf_.Remove(path)) {
          ++thinnedOut;
          thinnedBytes += size;
        } else {
          kept.push_back({path, retired[i], size});
          if (recorded[i]) {
            auto hash = hashes.find(FoldCase(versions[i].entry->name));
            recordText += VersionRecordLine(
                versions[i].entry->name, retired[i],
                hash == hashes.end() ? std::nullopt : std::optional(hash->second));
          }
        }
      }
    }
    // The record only grows as versions are kept: once most of its lines tell of versions gone
    // (thinned out, removed for room), the thinning writes it anew with the rest.
    if (record && thin_) {
      size_t lines = static_cast<size_t>(std::count(recordText.begin(), recordText.end(), '\n'));
      if (record->size() >= 2 * lines + kRecordSlack)
        shelf_.WriteText(JoinPath(folder, kVersionRecordName), recordText);
    }
  }

  std::optional<VersionRecord> ReadRecordIn(const std::string& folder,
                                            const std::vector<FolderEntry>& entries,
                                            VersionHashes& hashes) {
    for (const auto& entry : entries)
      if (!entry.isFolder && EqualsIgnoringCase(entry.name, kVersionRecordName)) {
        std::optional<std::string> text = shelf_.ReadText(JoinPath(folder, entry.name));
        if (!text) continue;
        hashes = ReadVersionHashes(*text);
        return ReadVersionRecord(*text);
      }
    return std::nullopt;
  }

  std::string Relative(const std::string& folder) const {
    std::string root = VersionsRoot(backup_);
    return folder.size() > root.size() ? folder.substr(root.size() + 1) : std::string();
  }

  VersionShelf& shelf_;
  std::string backup_;
  KeepVersions keep_;
  int64_t now_;
  const std::function<int64_t()>& clock_;
  const std::function<bool()>& stop_;
  bool thin_;
  Components resumeAfter_;
};

}  // namespace

int64_t KeptAge(KeepVersions keep) {
  switch (keep) {
    case KeepVersions::Month:
      return 30 * kTicksPerDay;
    case KeepVersions::Year:
      return 365 * kTicksPerDay;
    case KeepVersions::Forever:
      return kForever;
    default:
      return 0;
  }
}

std::vector<int64_t> RetiredTimes(std::span<const int64_t> stamps, std::optional<int64_t> current) {
  std::vector<size_t> order(stamps.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return stamps[a] < stamps[b]; });
  std::vector<int64_t> retired(stamps.size());
  for (size_t i = 0; i < order.size(); ++i) {
    int64_t own = stamps[order[i]];
    if (i + 1 < order.size())
      retired[order[i]] = stamps[order[i + 1]];
    else
      retired[order[i]] = current ? std::max(*current, own) : own;
  }
  return retired;
}

std::vector<bool> VersionsToKeep(std::span<const int64_t> retired, int64_t now, KeepVersions keep) {
  int64_t keptAge = KeptAge(keep);
  std::vector<bool> kept(retired.size(), false);
  // The newest version of each interval: keyed by the interval's length and number.
  std::map<std::pair<int64_t, int64_t>, size_t> newest;
  for (size_t i = 0; i < retired.size(); ++i) {
    int64_t interval = IntervalFor(now - retired[i], keptAge);
    if (!interval) continue;
    auto [it, added] = newest.try_emplace({interval, FloorDiv(retired[i], interval)}, i);
    if (!added && retired[i] > retired[it->second]) it->second = i;
  }
  for (const auto& [key, index] : newest) kept[index] = true;
  return kept;
}

uint64_t RoomWanted(uint64_t driveSize) {
  return std::min(std::max(kGigabyte, driveSize / 20), driveSize / 10);
}

std::vector<size_t> ChooseForRoom(std::span<const KeptVersionFile> versions, uint64_t freeBytes,
                                  uint64_t driveSize, int64_t now) {
  uint64_t wanted = RoomWanted(driveSize);
  std::vector<size_t> order;
  for (size_t i = 0; i < versions.size(); ++i)
    if (now - versions[i].retired >= kRoomFloorAge) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return versions[a].retired < versions[b].retired; });
  std::vector<size_t> chosen;
  for (size_t i : order) {
    if (freeBytes >= wanted) break;
    chosen.push_back(i);
    freeBytes += versions[i].size;
  }
  return chosen;
}

std::optional<MassChange> FindMassChange(const PassReport& report) {
  const TargetTally* most = nullptr;
  for (const auto& target : report.targets)
    if (target.filesReplaced > kMassChangeFiles && target.filesReplaced * 2 > target.filesSeen &&
        (!most || target.filesReplaced > most->filesReplaced))
      most = &target;
  if (!most) return std::nullopt;
  return MassChange{most->folder, most->filesReplaced};
}

UpkeepReport TendVersions(VersionShelf& shelf, const std::string& backUpPath, KeepVersions keep,
                          const std::function<int64_t()>& clock,
                          const std::function<bool()>& stop) {
  UpkeepReport report;
  if (keep == KeepVersions::Off) return report;
  std::string backup = NormalPath(backUpPath);
  std::string root = VersionsRoot(backup);
  std::string recordPath = JoinPath(root, kUpkeepRecord);
  int64_t now = clock();
  auto record = ReadRecord(shelf.ReadText(recordPath));
  // A clock set back makes the record's time lie ahead: thinning then runs rather than waits.
  bool due = !record || !record->stoppedAfter.empty() || now - record->last >= kThinningInterval ||
             record->last > now;
  uint64_t freeBytes = 0, driveSize = 0;
  bool shortOfRoom = shelf.Space(backup, freeBytes, driveSize) && freeBytes < RoomWanted(driveSize);
  if (!due && !shortOfRoom) return report;

  Components resume = due && record ? record->stoppedAfter : Components{};
  TreeTending tending(shelf, backup, keep, now, clock, stop, due, resume);
  Components at;
  bool complete = tending.Walk(root, at);
  if (due) {
    report.thinned = true;
    report.complete = complete;
    report.thinnedOut = tending.thinnedOut;
    report.thinnedBytes = tending.thinnedBytes;
    std::string text = std::to_string(now) + "\n" + (complete ? "" : Join(tending.stoppedAfter));
    if (complete || !tending.stoppedAfter.empty()) shelf.WriteText(recordPath, text + "\n");
  }
  if (shortOfRoom) {
    for (size_t i : ChooseForRoom(tending.kept, freeBytes, driveSize, now)) {
      if (!shelf.Remove(tending.kept[i].path)) continue;
      ++report.removedForRoom;
      report.roomBytes += tending.kept[i].size;
    }
    report.stillShort =
        shelf.Space(backup, freeBytes, driveSize) && freeBytes < RoomWanted(driveSize);
  }
  return report;
}

RoomKeeper::RoomKeeper(VersionShelf& shelf, const std::string& backUpPath,
                       std::function<int64_t()> clock)
    : shelf_(shelf), backup_(NormalPath(backUpPath)), clock_(std::move(clock)) {}

bool RoomKeeper::AskSpace() {
  asked_ = true;
  known_ = shelf_.Space(backup_, free_, driveSize_);
  return known_;
}

void RoomKeeper::BeforeCopy(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  if (!asked_) AskSpace();
  if (!known_) return;
  bool more = !gathered_ || next_ < candidates_.size();
  if (free_ < RoomWanted(driveSize_) + bytes && more && AskSpace() &&
      free_ < RoomWanted(driveSize_) + bytes)
    MakeRoom(bytes);
  free_ -= std::min(free_, bytes);
}

bool RoomKeeper::AfterFull(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  if (!AskSpace()) return false;
  if (free_ < RoomWanted(driveSize_) + bytes) MakeRoom(bytes);
  return free_ >= bytes;
}

// Removes the oldest versions until the drive has RoomWanted and bytes more free, asking the
// drive again after each round: a version that shares its data with a copy frees nothing.
void RoomKeeper::MakeRoom(uint64_t bytes) {
  int64_t now = clock_();
  if (!gathered_) {
    gathered_ = true;
    std::function<bool()> noStop;
    TreeTending tending(shelf_, backup_, KeepVersions::Forever, now, clock_, noStop, false, {});
    Components at;
    tending.Walk(VersionsRoot(backup_), at);
    for (auto& version : tending.kept)
      if (now - version.retired >= kRoomFloorAge) candidates_.push_back(std::move(version));
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const auto& a, const auto& b) { return a.retired < b.retired; });
  }
  for (int round = 0; round < 4 && next_ < candidates_.size(); ++round) {
    uint64_t wanted = RoomWanted(driveSize_) + bytes;
    for (uint64_t estimate = free_; estimate < wanted && next_ < candidates_.size(); ++next_) {
      const KeptVersionFile& version = candidates_[next_];
      if (!shelf_.Remove(version.path)) continue;
      ++removed_;
      removedBytes_ += version.size;
      estimate += version.size;
    }
    if (!AskSpace() || free_ >= wanted) return;
  }
}

int RoomKeeper::removed() const {
  std::lock_guard lock(mutex_);
  return removed_;
}

uint64_t RoomKeeper::removedBytes() const {
  std::lock_guard lock(mutex_);
  return removedBytes_;
}

std::string SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::vector<std::string> UpkeepLogLines(const UpkeepReport& report) {
  auto counted = [](int n) { return Counted(n, "older version", "older versions") + ", "; };
  std::vector<std::string> lines;
  if (report.thinnedOut)
    lines.push_back("Thinned out " + counted(report.thinnedOut) + SizeText(report.thinnedBytes));
  if (report.removedForRoom)
    lines.push_back("Removed " + counted(report.removedForRoom) + SizeText(report.roomBytes) +
                    " to keep room on the backup drive");
  if (report.stillShort)
    lines.push_back("The backup drive is short of room; no more older versions can be removed.");
  return lines;
}

}  // namespace tv
