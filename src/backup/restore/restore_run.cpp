#include "backup/restore/restore_run.h"

#include <algorithm>
#include <unordered_map>

#include "backup/pass/pass_log.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

constexpr uint32_t kFileNotFound = 2, kPathNotFound = 3;

std::string Counted(size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ParentOf(std::string_view path) {
  size_t slash = path.rfind('\\');
  return std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash));
}

std::string NameOf(std::string_view path) { return std::string(path.substr(path.rfind('\\') + 1)); }

// The folders to make for path, outermost first: neither a drive nor a share is made.
std::vector<std::string> FolderLevels(const std::string& path) {
  std::string normal = NormalPath(path);
  size_t start =
      normal.starts_with("\\\\") ? normal.find('\\', normal.find('\\', 2) + 1) : normal.find('\\');
  std::vector<std::string> levels;
  while (start != std::string::npos) {
    size_t next = normal.find('\\', start + 1);
    levels.push_back(normal.substr(0, next));
    start = next;
  }
  return levels;
}

std::string_view KindText(RestoreFailureKind kind) {
  switch (kind) {
    case RestoreFailureKind::NotRestored:
      return "Could not restore";
    case RestoreFailureKind::FolderNotMade:
      return "Could not make the folder to restore into";
    case RestoreFailureKind::InTheWay:
      return "Not restored, a folder of that name is in the way";
  }
  return "Failed";
}

// Restores one file after another; knows the folders it has listed or made.
class Restorer {
 public:
  Restorer(BackupFileSystem& fs, RestoreReport& report) : fs_(fs), report_(report) {}

  void Restore(const RestoreStep& step) {
    std::string folder = ParentOf(step.to);
    const std::vector<FolderEntry>* entries = Listing(folder);
    if (!entries) return;
    std::string name = NameOf(step.to);
    auto found = std::find_if(entries->begin(), entries->end(), [&](const FolderEntry& e) {
      return EqualsIgnoringCase(e.name, name);
    });
    std::string target = step.to;
    std::string keepIn;  // where the file found there is kept first, when it must be
    if (found != entries->end()) {
      if (found->isFolder) return Fail(RestoreFailureKind::InTheWay, step.to, 0);
      if (found->stamp == step.stamp) {
        ++report_.unchanged;
        return;
      }
      if (step.keepFolder.empty()) {
        target = FreeName(folder, name, *entries, step.stamp);
        if (target.empty()) {
          ++report_.unchanged;  // that version is there already under a numbered name
          return;
        }
      } else if (std::find(step.held.begin(), step.held.end(), found->stamp) == step.held.end()) {
        keepIn = step.keepFolder;  // the backup does not hold this file yet
      }
    }
    // The backup's own copy step: the file there goes into the versions folder before the
    // version takes its place; if it cannot be kept, nothing is replaced.
    FsResult copied = fs_.CopyFileAtomically(step.from, target, keepIn);
    if (!copied.ok()) return Fail(RestoreFailureKind::NotRestored, target, copied.error);
    if (!keepIn.empty()) ++report_.kept;
    ++report_.restored;
    Remember(folder, NameOf(target), step.stamp);
  }

 private:
  void Fail(RestoreFailureKind kind, const std::string& path, uint32_t error) {
    report_.failures.push_back({kind, path, error});
  }

  // The folder's entries, listed once; a missing folder is made. Null when it cannot be had.
  const std::vector<FolderEntry>* Listing(const std::string& folder) {
    std::string key = FoldCase(folder);
    if (auto it = listings_.find(key); it != listings_.end()) return &it->second;
    std::vector<FolderEntry> entries;
    uint32_t error = fs_.List(folder, entries);
    if (error == kFileNotFound || error == kPathNotFound) {
      if (!MakeFolder(folder)) return nullptr;
      entries.clear();
      error = 0;
    }
    if (error != 0) {
      Fail(RestoreFailureKind::NotRestored, folder, error);
      return nullptr;
    }
    // A restore killed midway left its hidden temporary file here: it goes once its writer has.
    for (const auto& entry : entries)
      if (auto writer = entry.hidden ? TemporaryFileWriter(entry.name) : std::nullopt)
        fs_.RemoveAbandonedTemporary(JoinPath(folder, entry.name), *writer);
    return &listings_.emplace(std::move(key), std::move(entries)).first->second;
  }

  bool MakeFolder(const std::string& folder) {
    for (const auto& level : FolderLevels(folder)) {
      FsResult made = fs_.CreateFolder(level);
      if (!made.ok()) {
        Fail(RestoreFailureKind::FolderNotMade, level, made.error);
        return false;
      }
    }
    return true;
  }

  void Remember(const std::string& folder, std::string name, const FileStamp& stamp) {
    auto& entries = listings_[FoldCase(folder)];
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const FolderEntry& e) { return EqualsIgnoringCase(e.name, name); });
    if (it == entries.end()) it = entries.insert(entries.end(), FolderEntry{name});
    it->stamp = stamp;
  }

  // A name beside `name` that is free, or "" when a numbered file there holds this version.
  std::string FreeName(const std::string& folder, const std::string& name,
                       const std::vector<FolderEntry>& entries, const FileStamp& stamp) {
    for (int n = 2;; ++n) {
      std::string candidate = NumberedName(name, n);
      auto it = std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& e) {
        return EqualsIgnoringCase(e.name, candidate);
      });
      if (it == entries.end()) return JoinPath(folder, candidate);
      if (!it->isFolder && it->stamp == stamp) return "";
    }
  }

  BackupFileSystem& fs_;
  RestoreReport& report_;
  std::unordered_map<std::string, std::vector<FolderEntry>> listings_;
};

// The version of a file as it was at `when`; its newest without a time.
const StoredVersion* ChosenVersion(const std::vector<StoredVersion>& versions,
                                   std::optional<int64_t> when) {
  if (versions.empty()) return nullptr;
  if (!when) return &versions.front();
  std::optional<int64_t> current;
  std::vector<int64_t> keptTimes;
  std::vector<const StoredVersion*> kept;
  for (const auto& v : versions) {
    if (v.IsCurrent()) {
      current = v.stamp.modified;
    } else {
      keptTimes.push_back(v.stamp.modified);
      kept.push_back(&v);
    }
  }
  AsOfChoice choice = ChooseAsOf(keptTimes, current, *when);
  switch (choice.pick) {
    case AsOfChoice::Pick::Current:
      return &versions.front();
    case AsOfChoice::Pick::Version:
      return kept[choice.version];
    case AsOfChoice::Pick::Nothing:
      break;
  }
  return nullptr;
}

}  // namespace

std::string NumberedName(std::string_view name, int n) {
  size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" +
         std::string(name.substr(dot));
}

RestoreStep PlanFileRestore(const RestoreIndex& index, IndexId file, const StoredVersion& version,
                            const std::string* elsewhere) {
  const RestoreIndex::File& f = index.FileAt(file);
  RestoreStep step{index.StoredPath(file, version), "", version.stamp, "", {}};
  if (elsewhere) {
    step.to = JoinPath(*elsewhere, f.name);
    return step;
  }
  step.to = index.OriginalFilePath(file);
  step.keepFolder = index.VersionsFolderPath(f.folder);
  for (const auto& held : f.versions) step.held.push_back(held.stamp);
  return step;
}

std::vector<RestoreStep> PlanFolderRestore(const RestoreIndex& index, IndexId folder,
                                           std::optional<int64_t> when,
                                           const std::string* elsewhere) {
  std::vector<RestoreStep> steps;
  std::string original = index.OriginalPath(folder);
  std::string into;
  if (elsewhere) {
    std::string name = index.FolderAt(folder).stored;
    into = JoinPath(*elsewhere, name);
  }
  for (IndexId file : index.FilesBelow(folder)) {
    const auto& versions = index.FileAt(file).versions;
    const StoredVersion* chosen = ChosenVersion(versions, when);
    if (!chosen) continue;  // the file did not exist then: left alone
    RestoreStep step = PlanFileRestore(index, file, *chosen);
    if (elsewhere) {
      // The same place below the chosen folder as below the original one.
      std::string below = step.to.substr(std::min(step.to.size(), NormalPath(original).size()));
      step.to = into + below;
      step.keepFolder.clear();
      step.held.clear();
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

RestoreReport RunRestore(BackupFileSystem& fs, const std::vector<RestoreStep>& steps,
                         RestoreProgress& progress) {
  RestoreReport report;
  report.planned = steps.size();
  Restorer restorer(fs, report);
  for (size_t i = 0; i < steps.size(); ++i) {
    if (progress.Cancelled()) {
      report.cancelled = true;
      break;
    }
    progress.Step(i, steps.size(), steps[i].to);
    restorer.Restore(steps[i]);
  }
  return report;
}

std::vector<std::string> RestoreLogLines(const RestoreReport& report, std::string_view startedText,
                                         const std::function<std::string(uint32_t)>& errorText) {
  std::string line = "Restore started " + std::string(startedText) + ", took " +
                     std::to_string(std::max<int64_t>(report.finished - report.started, 0)) +
                     " s: " + Counted(report.restored, "file", "files") + " restored, " +
                     Counted(report.unchanged, "file was", "files were") + " already as chosen, " +
                     Counted(report.kept, "file", "files") + " in the way kept as versions, " +
                     Counted(report.failures.size(), "failure", "failures") +
                     (report.cancelled ? ", cancelled." : ".");
  std::vector<std::string> lines{line};
  size_t shown = std::min(report.failures.size(), kMaxFailureLines);
  for (size_t i = 0; i < shown; ++i) {
    const RestoreFailure& f = report.failures[i];
    PassFailure asPass{FailureKind::CopyFailed, f.path, f.error};
    std::string text = FailureLine(asPass, f.error && errorText ? errorText(f.error) : "");
    // The pass's words for the kind are replaced by the restore's own.
    lines.push_back(std::string(KindText(f.kind)) +
                    text.substr(FailureKindText(FailureKind::CopyFailed).size()));
  }
  if (size_t left = report.failures.size() - shown)
    lines.push_back("... and " + Counted(left, "more failure", "more failures") + " not listed.");
  return lines;
}

std::string RestoreSummary(const RestoreReport& report) {
  std::string text = Counted(report.restored, "file", "files") + " restored";
  if (report.unchanged)
    text += ", " + Counted(report.unchanged, "was", "were") + " already as chosen";
  if (report.kept)
    text += ", " + Counted(report.kept, "file", "files") + " in the way kept as versions";
  text += ".";
  if (report.cancelled)
    text += " Cancelled: " +
            Counted(report.planned - report.restored - report.unchanged - report.failures.size(),
                    "file was", "files were") +
            " not restored.";
  if (!report.failures.empty())
    text += " " + Counted(report.failures.size(), "file", "files") +
            " could not be restored (see the log): " + report.failures.front().path;
  return text;
}

}  // namespace tv
