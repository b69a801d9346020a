#include "backup/restore/restore_run.h"

#include <algorithm>
#include <unordered_map>

#include "backup/medium/stamp_compare.h"
#include "backup/pass/pass_log.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

constexpr uint32_t kFileNotFound = 2, kPathNotFound = 3;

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
    case RestoreFailureKind::Changed:
      return "Not restored, the version has changed since the list was read";
    case RestoreFailureKind::Damaged:
      return "Not restored, the version is damaged in the backup";
    case RestoreFailureKind::DamagedWritten:
      return "The version is damaged in the backup, written under a (damaged) name";
  }
  return "Failed";
}

// What is found where a version goes.
enum class Found {
  Nothing,
  Folder,       // a folder of that name: nothing is restored there
  ThatVersion,  // the file is that version already
  Held,         // a file the backup holds a version of: safe to replace
  Taken,        // away from the original place: a file stays, the version goes beside it
  Unsaved,      // a file the backup does not hold: replaced only as the step's choice says
};

// The common folder of two paths, compared as the file system does: case ignored.
std::string CommonFolder(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  size_t end = 0;
  for (size_t i = 0; i <= std::min(a.size(), b.size()); ++i) {
    bool endA = i == a.size() || a[i] == '\\', endB = i == b.size() || b[i] == '\\';
    if (endA && endB) {
      if (!EqualsIgnoringCase(std::string_view(a).substr(0, i), std::string_view(b).substr(0, i)))
        break;
      end = i;
    }
    if (endA != endB) break;
  }
  return a.substr(0, end);
}

// Restores one file after another; knows the folders it has listed or made. Looking only, it
// changes nothing: it makes no folder and removes no leftover.
class Restorer {
 public:
  Restorer(BackupFileSystem& fs, RestoreReport& report, bool writing = true,
           RestoreContents* contents = nullptr)
      : fs_(fs), report_(report), writing_(writing), contents_(contents) {}

  void Restore(const RestoreStep& planned) {
    std::optional<FileStamp> stored = StillStored(planned);
    if (!stored) return Fail(RestoreFailureKind::Changed, planned.to, 0);
    RestoreStep step = planned;
    step.stamp = *stored;
    std::string folder(ParentOf(step.to));
    const std::vector<FolderEntry>* entries = Listing(folder);
    if (!entries) return;
    std::string name(NameOf(step.to));
    std::string target = step.to;
    std::string keepIn;  // where the file found there is kept first, when it must be
    switch (Look(step, Entry(*entries, name))) {
      case Found::Nothing:
      case Found::Held:
        break;
      case Found::Folder:
        return Fail(RestoreFailureKind::InTheWay, step.to, 0);
      case Found::ThatVersion:
        ++report_.unchanged;
        return;
      case Found::Unsaved:
        if (step.onConflict == ConflictChoice::Skip) {
          ++report_.skipped;
          return;
        }
        if (step.onConflict == ConflictChoice::Replace) {
          keepIn = step.keepFolder;  // the backup does not hold this file yet
          break;
        }
        [[fallthrough]];
      case Found::Taken:
        target = FreeName(folder, name, *entries, &step);
        if (target.empty()) {
          ++report_.unchanged;  // that version is there already under a numbered name
          return;
        }
        break;
    }
    // The backup's own copy step: the file there goes into the versions folder before the
    // version takes its place; if it cannot be kept, nothing is replaced.
    std::optional<ContentHash> expected =
        contents_ ? contents_->Of(step.from, step.stamp) : std::nullopt;
    if (!expected) {  // nothing recorded to check it against
      FsResult copied = fs_.CopyFileAtomically(step.from, target, keepIn);
      return Placed(step, folder, target, copied);
    }
    // Away from the original place nothing of the user's is at stake: a damaged version is
    // written under a name that says so, as the user may still get most of it back.
    std::string damagedTarget =
        step.keepFolder.empty() ? FreeName(folder, DamagedName(name), *entries, nullptr) : "";
    bool damaged = false;
    FsResult copied =
        fs_.CopyFileChecked(step.from, target, keepIn, *expected, damagedTarget, damaged);
    if (!damaged) return Placed(step, folder, target, copied);
    if (!copied.ok() || damagedTarget.empty())
      return Fail(RestoreFailureKind::Damaged, step.to, copied.error);
    report_.failures.push_back({RestoreFailureKind::DamagedWritten, damagedTarget, 0, step.to});
    Remember(folder, std::string(NameOf(damagedTarget)), step.stamp);
  }

  void Placed(const RestoreStep& step, const std::string& folder, const std::string& target,
              const FsResult& copied) {
    // Told as it is: a file kept whose place could not be taken (it is locked) is kept all the
    // same.
    if (copied.versionKept) ++report_.kept;
    if (!copied.ok()) return Fail(RestoreFailureKind::NotRestored, target, copied.error);
    Written(step, target);
    Remember(folder, std::string(NameOf(target)), step.stamp);
  }

  // Whether the stored version is still the one the list read: the backup may have changed
  // since (a pass made another copy current, the thinning removed a version). Its stamp as
  // listed, when it is.
  std::optional<FileStamp> StillStored(const RestoreStep& step) {
    const FolderEntry* entry = StoredEntry(step.from);
    if (!entry || !StillAsListed(entry->stamp, step.stamp, step.exact)) return std::nullopt;
    return entry->stamp;
  }

  // What stands where the step's version goes, and that file's stamp; none when it cannot be
  // listed.
  std::optional<std::pair<Found, FileStamp>> LookAt(const RestoreStep& step) {
    const std::vector<FolderEntry>* entries = Listing(std::string(ParentOf(step.to)));
    if (!entries) return std::nullopt;
    const FolderEntry* entry = Entry(*entries, NameOf(step.to));
    return std::pair{Look(step, entry), entry ? entry->stamp : FileStamp{}};
  }

 private:
  // A stored file of the backup as its folder lists now (each folder listed once); none when it
  // is not there.
  const FolderEntry* StoredEntry(const std::string& path) {
    std::string folder(ParentOf(path));
    std::string key = FoldCase(folder);
    auto it = stored_.find(key);
    if (it == stored_.end()) {
      std::vector<FolderEntry> entries;
      fs_.List(folder, entries);  // a folder gone, or not read, holds no version either
      it = stored_.emplace(std::move(key), std::move(entries)).first;
    }
    const FolderEntry* entry = Entry(it->second, NameOf(path));
    return entry && !entry->isFolder ? entry : nullptr;
  }

  static const FolderEntry* Entry(const std::vector<FolderEntry>& entries, std::string_view name) {
    auto found = std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& e) {
      return EqualsIgnoringCase(e.name, name);
    });
    return found == entries.end() ? nullptr : &*found;
  }

  Found Look(const RestoreStep& step, const FolderEntry* found) {
    if (!found) return Found::Nothing;
    if (found->isFolder) return Found::Folder;
    if (SameVersion(found->stamp, step.stamp, Medium(step))) return Found::ThatVersion;
    if (step.keepFolder.empty()) return Found::Taken;
    bool held = std::any_of(step.held.begin(), step.held.end(), [&](const FileStamp& stamp) {
      return SameVersion(found->stamp, stamp, Medium(step));
    });
    held =
        held ||
        std::any_of(step.heldStored.begin(), step.heldStored.end(), [&](const std::string& stored) {
          const FolderEntry* entry = StoredEntry(stored);
          return entry && SameVersion(found->stamp, entry->stamp, Medium(step));
        });
    return held ? Found::Held : Found::Unsaved;
  }

  void Fail(RestoreFailureKind kind, const std::string& path, uint32_t error) {
    report_.failures.push_back({kind, path, error, {}});
  }

  void Written(const RestoreStep& step, const std::string& target) {
    ++report_.restored;
    if (report_.firstWritten.empty()) {
      report_.firstRestored = step.to;
      report_.firstWritten = target;
    }
    report_.writtenFolder = CommonFolder(report_.writtenFolder, std::string(ParentOf(target)));
  }

  // The folder's entries, listed once; a missing folder is made. Null when it cannot be had.
  const std::vector<FolderEntry>* Listing(const std::string& folder) {
    std::string key = FoldCase(folder);
    if (auto it = listings_.find(key); it != listings_.end()) return &it->second;
    std::vector<FolderEntry> entries;
    uint32_t error = fs_.List(folder, entries);
    if (error == kFileNotFound || error == kPathNotFound) {
      if (writing_ && !MakeFolder(folder)) return nullptr;
      entries.clear();
      error = 0;
    }
    if (error != 0) {
      Fail(RestoreFailureKind::NotRestored, folder, error);
      return nullptr;
    }
    // A restore killed midway left its temporary file here: it goes once its writer has, by the
    // pass's rule.
    for (const auto& entry : entries)
      if (auto writer = entry.isFolder ? std::nullopt : LeftoverWriter(entry.name, entry.hidden))
        if (writing_) fs_.RemoveAbandonedTemporary(JoinPath(folder, entry.name), *writer);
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
    if (it == entries.end()) {
      FolderEntry entry;
      entry.name = std::move(name);
      it = entries.insert(entries.end(), std::move(entry));
    }
    it->stamp = stamp;
  }

  // The backup's medium, learned once where it is first needed: stamps read from it are compared
  // as finely as it keeps times, as a pass compares them (FAT keeps 2 s).
  const MediumTimes& Medium(const RestoreStep& step) {
    if (!medium_) medium_ = fs_.LearnTimes(std::string(ParentOf(step.from)));
    return *medium_;
  }

  // A name beside `name` that is free, or "" when a numbered file there holds this version. With
  // no version to look for, `name` itself when it is free.
  std::string FreeName(const std::string& folder, const std::string& name,
                       const std::vector<FolderEntry>& entries, const RestoreStep* step) {
    if (!step && !Entry(entries, name)) return JoinPath(folder, name);
    for (int n = 2;; ++n) {
      std::string candidate = NumberedName(name, n);
      const FolderEntry* there = Entry(entries, candidate);
      if (!there) return JoinPath(folder, candidate);
      if (step && !there->isFolder && SameVersion(there->stamp, step->stamp, Medium(*step)))
        return "";
    }
  }

  BackupFileSystem& fs_;
  RestoreReport& report_;
  const bool writing_;
  RestoreContents* contents_;
  std::unordered_map<std::string, std::vector<FolderEntry>> listings_;
  std::unordered_map<std::string, std::vector<FolderEntry>> stored_;  // the backup's folders
  std::optional<MediumTimes> medium_;
};

}  // namespace

bool StillAsListed(const FileStamp& stored, const FileStamp& listed, bool exact) {
  if (exact) return stored == listed;
  return stored.modified / kTicksPerSecond == listed.modified / kTicksPerSecond;
}

const StoredVersion* VersionAsOf(const std::vector<StoredVersion>& versions,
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

namespace {

// "report.docx" -> "report (tag).docx".
std::string TaggedName(std::string_view name, std::string_view tag) {
  size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  return std::string(name.substr(0, dot)) + " (" + std::string(tag) + ")" +
         std::string(name.substr(dot));
}

}  // namespace

std::string NumberedName(std::string_view name, int n) {
  return TaggedName(name, std::to_string(n));
}

std::string DamagedName(std::string_view name) { return TaggedName(name, "damaged"); }

RestoreStep PlanFileRestore(const RestoreIndex& index, IndexId file, const StoredVersion& version,
                            const std::string* elsewhere) {
  const RestoreIndex::File& f = index.FileAt(file);
  RestoreStep step{index.StoredPath(file, version), "", version.stamp, "", {}};
  step.exact = version.sizeKnown;
  if (elsewhere) {
    step.to = JoinPath(*elsewhere, f.name);
    return step;
  }
  step.to = index.OriginalFilePath(file);
  step.keepFolder = index.VersionsFolderPath(f.folder);
  for (const auto& held : f.versions) {
    if (held.sizeKnown)
      step.held.push_back(held.stamp);
    else
      step.heldStored.push_back(index.StoredPath(file, held));
  }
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
    const StoredVersion* chosen = VersionAsOf(versions, when);
    if (!chosen) continue;  // the file did not exist then: left alone
    RestoreStep step = PlanFileRestore(index, file, *chosen);
    if (elsewhere) {
      // The same place below the chosen folder as below the original one.
      std::string below = step.to.substr(std::min(step.to.size(), NormalPath(original).size()));
      step.to = into + below;
      step.keepFolder.clear();
      step.held.clear();
      step.heldStored.clear();
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

RestoreReport RunRestore(BackupFileSystem& fs, const std::vector<RestoreStep>& steps,
                         RestoreProgress& progress, RestoreContents* contents) {
  RestoreReport report;
  report.planned = steps.size();
  Restorer restorer(fs, report, true, contents);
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
  std::string line =
      "Restore started " + std::string(startedText) + ", took " +
      std::to_string(std::max<int64_t>(report.finished - report.started, 0)) +
      " s: " + Counted(report.restored, "file", "files") + " restored, " +
      Counted(report.unchanged, "file was", "files were") + " already as chosen, " +
      Counted(report.kept, "file", "files") + " in the way kept as versions, " +
      (report.skipped ? Counted(report.skipped, "file", "files") + " skipped, " : "") +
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

RestoreCheck CheckRestore(BackupFileSystem& fs, const std::vector<RestoreStep>& steps) {
  RestoreCheck check;
  RestoreReport scratch;
  Restorer looker(fs, scratch, false);
  for (size_t i = 0; i < steps.size(); ++i) {
    std::optional<FileStamp> stored = looker.StillStored(steps[i]);
    if (!stored) {
      check.changed.push_back(i);
      continue;
    }
    RestoreStep step = steps[i];
    step.stamp = *stored;
    auto found = looker.LookAt(step);
    if (found && found->first == Found::Unsaved) {
      check.conflicts.push_back(i);
      check.found.push_back(found->second);
    }
  }
  return check;
}

std::optional<size_t> ConflictQuestions::Next() const {
  if (answered_ >= conflicts_.size()) return std::nullopt;
  return conflicts_[answered_];
}

void ConflictQuestions::Answer(ConflictChoice choice, bool forAll) {
  size_t count = forAll ? Left() : std::min<size_t>(1, Left());
  answers_.insert(answers_.end(), count, choice);
  answered_ += count;
}

void ConflictQuestions::ApplyTo(std::vector<RestoreStep>& steps) const {
  for (size_t i = 0; i < answers_.size(); ++i) steps.at(conflicts_[i]).onConflict = answers_[i];
}

std::string ConflictQuestion(const RestoreStep& step, std::string_view foundText) {
  std::string name(NameOf(step.to));
  return step.to + " (" + std::string(foundText) +
         ") differs from every version the backup holds: it was changed after it was last "
         "backed up.\n\nReplace: it is kept as an older version in the backup first, then "
         "the version restored takes its place.\nKeep both: it stays, and the version is "
         "restored beside it as " +
         NumberedName(name, 2) + " (or the next free number).\nSkip: it stays as it is, and " +
         name + " is not restored.";
}

namespace {

size_t CountOf(const RestoreReport& report, RestoreFailureKind kind) {
  return std::count_if(report.failures.begin(), report.failures.end(),
                       [kind](const RestoreFailure& f) { return f.kind == kind; });
}

const std::string& FirstOf(const RestoreReport& report, RestoreFailureKind kind) {
  return std::find_if(report.failures.begin(), report.failures.end(),
                      [kind](const RestoreFailure& f) { return f.kind == kind; })
      ->path;
}

// What is told of versions that do not hold what was backed up: by name, for one file.
std::string DamagedSummary(const RestoreReport& report, std::string_view asOf) {
  size_t left = CountOf(report, RestoreFailureKind::Damaged);
  size_t written = CountOf(report, RestoreFailureKind::DamagedWritten);
  if (report.planned == 1 && left + written == 1) {
    std::string name(NameOf(report.failures.front().path));
    std::string told = (asOf.empty() ? "" : " (as of " + std::string(asOf) + ")") + " " +
                       std::string(kDamagedText) + ": it does not hold what was backed up. ";
    if (left)
      return name + told + "Nothing was restored, " + report.failures.front().path +
             " is as it was.";
    return std::string(NameOf(report.failures.front().restored)) + told +
           "It was written all the same as " + report.failures.front().path + ".";
  }
  std::string text;
  if (left)
    text += " " + Counted(left, "file is", "files are") + " damaged in the backup and " +
            (left == 1 ? "was" : "were") + " not restored, the files there left as they were: " +
            FirstOf(report, RestoreFailureKind::Damaged) + ".";
  if (written)
    text += " " + Counted(written, "file is", "files are") +
            " damaged in the backup and written all the same under (damaged) names: " +
            FirstOf(report, RestoreFailureKind::DamagedWritten) + ".";
  return text;
}

}  // namespace

std::string RestoreSummary(const RestoreReport& report, std::string_view asOf) {
  size_t changed = CountOf(report, RestoreFailureKind::Changed);
  size_t damaged = CountOf(report, RestoreFailureKind::Damaged) +
                   CountOf(report, RestoreFailureKind::DamagedWritten);
  if (damaged && report.planned == 1) return DamagedSummary(report, asOf);
  std::string text;
  if (changed)
    text = std::string(kChangedText) +
           (report.planned == 1
                ? ": nothing was restored. "
                : ": " + Counted(changed, "file was", "files were") + " not restored. ");
  if (report.restored == 1 && report.planned == 1) {
    text += "Restored " + std::string(NameOf(report.firstRestored)) +
            (asOf.empty() ? "" : " (as of " + std::string(asOf) + ")") + " to " +
            report.firstWritten;
  } else if (report.restored > 0) {
    text += "Restored " + Counted(report.restored, "file", "files") + " to " + report.writtenFolder;
  } else {
    text += Counted(report.restored, "file", "files") + " restored";
  }
  if (report.unchanged)
    text += ", " + Counted(report.unchanged, "was", "were") + " already as chosen";
  if (report.kept)
    text += ", " + Counted(report.kept, "file", "files") + " in the way kept as versions";
  if (report.skipped) text += ", " + Counted(report.skipped, "file", "files") + " skipped as asked";
  text += ".";
  if (report.cancelled)
    text += " Cancelled: " +
            Counted(report.planned - report.restored - report.unchanged - report.skipped -
                        report.failures.size(),
                    "file was", "files were") +
            " not restored.";
  if (damaged) text += DamagedSummary(report, asOf);
  if (report.failures.size() > changed + damaged) {
    auto other = std::find_if(report.failures.begin(), report.failures.end(), [](const auto& f) {
      return f.kind != RestoreFailureKind::Changed && f.kind != RestoreFailureKind::Damaged &&
             f.kind != RestoreFailureKind::DamagedWritten;
    });
    text.append(" ")
        .append(Counted(report.failures.size() - changed - damaged, "file", "files"))
        .append(" could not be restored (see the log): ")
        .append(other->path);
  }
  return text;
}

std::string FolderRestoreQuestion(std::string_view path, std::string_view moment, size_t files) {
  return "Restore " + std::string(path) + " " + std::string(moment) + "? " +
         Counted(files, "file goes back to its place", "files go back to their places") +
         ". A different file found there is first kept as an older version in the backup; files "
         "the backup does not hold stay as they are.";
}

}  // namespace tv
