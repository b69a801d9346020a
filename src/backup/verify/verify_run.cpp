/*
 * Checks a backup by reading every copy and version back, or only the rolling check's listed
 * copies when the request carries a slice, and acts on each verdict that DecideCopy or
 * DecideVersion returns. RunVerify runs one Verification, which walks the copies tree breadth
 * first, then the versions tree, then tells of recorded folders it never reached. Each copy's read
 * hash, its record and its source's stamp go to DecideCopy; the verdict is counted, recorded,
 * copied again through VerifyFiles, or kept as a finding. The CopyRecord is changed in place:
 * missing entries leave it, and so does their folder's stamp entry. A stop, polled through the
 * ProgressSink between files, sticks in the report, and the free functions after the class turn a
 * report into an exit code, log lines and notice texts.
 */
#include "backup/verify/verify_run.h"

#include <chrono>
#include <cstdio>
#include <unordered_set>

#include "backup/versions/version_record.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

// Only differences of two readings are used (Run and ShowProgress), so the steady clock's epoch
// never shows.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One verification's walk: the copies' tree first, then the versions tree.
class Verification {
 public:
  // Holds references only: files, request, record and progress must outlive the object, which
  // RunVerify keeps as a temporary for a single Run.
  Verification(VerifyFiles& files, const VerifyRequest& request, CopyRecord& record,
               ProgressSink& progress)
      : files_(files),
        request_(request),
        record_(record),
        progress_(progress),
        clock_(request.clock ? request.clock : SteadySeconds) {}

  // Run sets neither started nor finished; seconds is this call's steady-clock time alone, which
  // the log's MB/s is taken from.
  VerifyReport Run() {
    report_.backupFolder = request_.backupPath;
    report_.compareContents = request_.compareContents;
    report_.slice = request_.slice != nullptr;
    double start = clock_();
    if (request_.slice) {
      CheckSlice(start);
    } else {
      WalkCopies();
      // Each stage runs only if no stop was seen, and TellMissingFolders comes last because it
      // relies on visited_ holding every folder of a walk that went to its end.
      if (!Stopped()) WalkVersions();
      if (!Stopped()) TellMissingFolders();
    }
    report_.seconds = clock_() - start;
    return std::move(report_);
  }

 private:
  // Sticky: once StopRequested has answered true, report_.stopped stays set and later calls return
  // true without asking progress again.
  bool Stopped() {
    if (!report_.stopped && progress_.StopRequested()) report_.stopped = true;
    return report_.stopped;
  }

  // Cuts the backup path off by its length, not by comparing, then drops leading backslashes and
  // folds case; the backup folder itself gives an empty key, and "<backup>\C\Docs" gives the
  // folded "C\Docs".
  std::string Key(std::string_view path) const {
    path.remove_prefix(std::min(path.size(), request_.backupPath.size()));
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    return FoldCase(path);
  }

  // The speed is shown only after half a second, so a tiny elapsed time gives no wild figure: 50
  // MB read in 2 s adds ", 25 MB/s". HandlePendingEvents lets the window repaint and a Cancel
  // reach StopRequested.
  void ShowProgress(const std::string& folder) {
    double took = clock_() - started_;
    std::string text = "Checking " + folder + ": " +
                       Counted(report_.copiesChecked + report_.versionsChecked, "file", "files") +
                       " checked";
    if (took > 0.5) {
      char speed[32];
      std::snprintf(speed, sizeof speed, ", %.0f MB/s", report_.bytesRead / 1e6 / took);
      text += speed;
    }
    progress_.SetLabel(text);
    progress_.HandlePendingEvents();
  }

  // The stop callback asks progress directly, not Stopped(), so a read cut short leaves
  // report_.stopped unset until the caller's next Stopped(). Bytes are added even when the read
  // fails.
  std::optional<ContentHash> Read(const std::string& path, uint32_t& error) {
    uint64_t bytes = 0;
    auto content = files_.ReadContent(
        path, [this] { return progress_.StopRequested(); }, error, bytes);
    report_.bytesRead += bytes;
    return content;
  }

  // Breadth first: the vector is both queue and list of folders, index 0 being the backup folder
  // itself.
  void WalkCopies() {
    started_ = clock_();
    std::vector<std::string> folders{request_.backupPath};
    for (size_t i = 0; i < folders.size() && !Stopped(); ++i) {
      std::vector<FolderEntry> entries;
      // Only the backup folder being unlistable ends the walk as a missing folder; a deeper folder
      // that cannot be listed becomes an Unreadable finding and nothing below it is walked.
      if (uint32_t error = files_.List(folders[i], entries)) {
        if (i == 0) {
          report_.backupFolderMissing = true;
          return;
        }
        report_.findings.push_back({CopyVerdict::Unreadable, folders[i], error, false});
        continue;
      }
      ShowProgress(folders[i]);
      std::string key = Key(folders[i]);
      visited_.insert(key);
      std::unordered_set<std::string> seen;
      for (const auto& entry : entries) {
        // Returning here also skips the missing check after the loop, so a folder only partly gone
        // through never has its unseen records told missing.
        if (Stopped()) return;
        std::string path = JoinPath(folders[i], entry.name);
        // The versions tree is walked on its own; the program's own files are no copies.
        if (entry.isFolder) {
          if (!entry.isLink && !(i == 0 && EqualsIgnoringCase(entry.name, kVersionsFolder)))
            folders.push_back(path);
          continue;
        }
        if (i == 0 || IsTemporaryFileName(entry.name)) continue;
        // seen holds folded names, as the record's entries are keyed, so a copy whose name's case
        // differs still matches its record.
        seen.insert(FoldCase(entry.name));
        CheckCopy(folders[i], key, entry);
        ShowProgress(folders[i]);
      }
      // Missing erases the entry and returns the next iterator, so this loop advances whether an
      // entry was seen or not.
      if (auto recorded = record_.contents.find(key); recorded != record_.contents.end())
        for (auto it = recorded->second.begin(); it != recorded->second.end();)
          it = seen.count(it->first) ? std::next(it)
                                     : Missing(folders[i], key, recorded->second, it);
    }
  }

  // The slice's copies, by the record's spelling, until its time is up.
  void CheckSlice(double start) {
    // started_ is the slice's start, so the speed shown covers the whole slice.
    started_ = start;
    for (const std::string& copy : *request_.slice) {
      // The time limit is checked only before a copy starts; a copy begun just before it is read
      // to its end.
      if (Stopped() || clock_() - start >= request_.sliceSeconds) return;
      size_t slash = copy.rfind('\\');
      if (slash == std::string::npos) continue;
      // The slice holds folded keys: "c\docs\a.txt" gives key "c\docs" and name "a.txt", and the
      // record's AsWritten lookups give back the spelling on disk.
      std::string key = copy.substr(0, slash), name = copy.substr(slash + 1);
      std::string folder = JoinPath(request_.backupPath, record_.FolderAsWritten(key));
      std::string path = JoinPath(folder, record_.NameAsWritten(key, name));
      ShowProgress(folder);
      // A stamp means the copy is there; it is checked as if listed, the stamp standing in for a
      // listing's.
      if (std::optional<FileStamp> stamp = files_.Stamp(path)) {
        CheckCopy(folder, key,
                  FolderEntry{record_.NameAsWritten(key, name), false, false, false, false, false,
                              *stamp});
        if (Stopped()) return;  // cut short: read again by the next slice
      } else if (auto contents = record_.contents.find(key); contents != record_.contents.end()) {
        if (auto entry = contents->second.find(name); entry != contents->second.end())
          Missing(folder, key, contents->second, entry);
        // Done here because a slice runs no TellMissingFolders to clear emptied folders.
        if (contents->second.empty()) record_.contents.erase(contents);
      }
      // Counts copies gone through in order, missing ones included; a copy cut short by a stop
      // returns above and is not counted.
      ++report_.sliceDone;
    }
  }

  // Dropping the folder's stamp entry affects every copy under that key, not only the missing one.
  RecordedContents::iterator Missing(const std::string& folder, const std::string& key,
                                     RecordedContents& contents, RecordedContents::iterator entry) {
    report_.findings.push_back({CopyVerdict::Missing, JoinPath(folder, entry->first), 0, false});
    // The stamps' record must not vouch for it: the next pass lists the folder and copies it.
    record_.folders.erase(key);
    return contents.erase(entry);
  }

  // Folders the record knows that are gone as a whole.
  void TellMissingFolders() {
    // A recorded key left out of visited_ is told missing copy by copy. Emptied folders are erased
    // afterwards with erase_if, since erasing from record_.contents inside this range-for would
    // break the loop.
    for (auto& [key, contents] : record_.contents) {
      if (visited_.count(key)) continue;
      std::string folder = JoinPath(request_.backupPath, key);
      for (auto it = contents.begin(); it != contents.end();)
        it = Missing(folder, key, contents, it);
    }
    std::erase_if(record_.contents, [](const auto& folder) { return folder.second.empty(); });
  }

  void CheckCopy(const std::string& folder, const std::string& key, const FolderEntry& entry) {
    std::string path = JoinPath(folder, entry.name);
    std::string name = FoldCase(entry.name);
    CopyFacts facts;
    facts.copyStamp = entry.stamp;
    facts.compareContents = request_.compareContents;
    uint32_t error = 0;
    facts.copyContent = Read(path, error);
    // A failed read with a stop pending is no finding: the copy goes uncounted. A failed read
    // without a stop still goes to DecideCopy, and its error is carried into the finding.
    if (!facts.copyContent && Stopped()) return;
    ++report_.copiesChecked;
    RecordedContents* contents = nullptr;
    if (auto it = record_.contents.find(key); it != record_.contents.end()) {
      contents = &it->second;
      if (auto recorded = contents->find(name); recorded != contents->end())
        facts.recorded = recorded->second;
    }
    // The source's stamp is read only for a copy below a source; NeedsSource then decides whether
    // the source is read whole, counted in sourcesCompared even when that read fails.
    std::optional<std::string> source = SourceOfCopy(request_.backupPath, path);
    if (source) facts.source = files_.Stamp(*source);
    if (source && NeedsSource(facts, request_.medium)) {
      uint32_t sourceError = 0;
      facts.sourceContent = Read(*source, sourceError);
      ++report_.sourcesCompared;
    }
    CopyVerdict verdict = DecideCopy(facts, request_.medium);
    switch (verdict) {
      case CopyVerdict::Intact:
        return;
      case CopyVerdict::Unchecked:
        ++report_.unchecked;
        return;
      case CopyVerdict::RecordHash:
        ++report_.hashesRecorded;
        // The stamp is the source's and the content the copy's; an earlier record's made time is
        // kept, else 0.
        record_.contents[key][name] = {*facts.source, *facts.copyContent,
                                       facts.recorded ? facts.recorded->made : 0};
        return;
      case CopyVerdict::Repair:
      case CopyVerdict::BackUpAgain:
        MakeAgain(verdict, *source, path, key, name, *facts.source, *facts.copyContent);
        return;
      // Every other verdict, Damaged and Unreadable among them, becomes a finding with the copy's
      // read error.
      default:
        report_.findings.push_back({verdict, path, error, false});
    }
  }

  // A damaged copy is replaced and not kept; a copy whose source changed under its stamp is
  // kept as a version, as a pass keeps a copy it replaces.
  void MakeAgain(CopyVerdict verdict, const std::string& source, const std::string& path,
                 const std::string& key, const std::string& name, const FileStamp& stamp,
                 const ContentHash& old) {
    // Repair leaves versionFolder empty, so the replaced copy is not kept; BackUpAgain asks for
    // the version folder of the copy's parent, empty when there is none.
    std::string versionFolder;
    if (verdict == CopyVerdict::BackUpAgain)
      versionFolder = VersionFolder(request_.backupPath, ParentOf(path)).value_or("");
    std::optional<ContentHash> content;
    FsResult copied = files_.CopyAgain(source, path, versionFolder, old, content);
    // The finding is kept whether the copy succeeded or not, so a successful repair still makes
    // DamageFound true; failed tells the two apart.
    VerifyFinding finding{verdict, path, copied.error, !copied.ok()};
    // The record changes only when the copy succeeded and the new content's hash came back; made
    // becomes the request's now.
    if (copied.ok() && content) record_.contents[key][name] = {stamp, *content, request_.now};
    report_.findings.push_back(std::move(finding));
  }

  // An unlistable folder is passed over without a finding, the versions root included. Each
  // folder's own versions record gives its hashes by folded name.
  void WalkVersions() {
    std::vector<std::string> folders{VersionsRoot(request_.backupPath)};
    for (size_t i = 0; i < folders.size() && !Stopped(); ++i) {
      std::vector<FolderEntry> entries;
      if (files_.List(folders[i], entries)) continue;  // no versions kept there
      ShowProgress(folders[i]);
      VersionHashes hashes;
      if (auto text = files_.ReadText(JoinPath(folders[i], kVersionRecordName)))
        hashes = ReadVersionHashes(*text);
      for (const auto& entry : entries) {
        if (Stopped()) return;
        std::string path = JoinPath(folders[i], entry.name);
        if (entry.isFolder) {
          if (!entry.isLink) folders.push_back(path);
          continue;
        }
        // Only names ParseVersionFileName accepts are read, so the versions record and any other
        // file are passed over.
        if (!ParseVersionFileName(entry.name)) continue;
        uint32_t error = 0;
        std::optional<ContentHash> content = Read(path, error);
        if (!content && Stopped()) return;
        ++report_.versionsChecked;
        auto recorded = hashes.find(FoldCase(entry.name));
        // A version missing from its folder's record reaches DecideVersion with no hash.
        CopyVerdict verdict = DecideVersion(
            recorded == hashes.end() ? std::nullopt : std::optional(recorded->second), content);
        if (verdict == CopyVerdict::Unchecked)
          ++report_.unchecked;
        else if (verdict != CopyVerdict::Intact)
          report_.findings.push_back({verdict, path, error, false});
        ShowProgress(folders[i]);
      }
    }
  }

  VerifyFiles& files_;
  const VerifyRequest& request_;
  CopyRecord& record_;
  ProgressSink& progress_;
  std::function<double()> clock_;
  double started_ = 0;
  std::unordered_set<std::string> visited_;  // copy folders walked, by key
  VerifyReport report_;
};

}  // namespace

std::optional<std::string> SourceOfCopy(std::string_view backupPath, std::string_view copy) {
  // The +1 skips the backslash after the backup path; a copy no longer than that names nothing
  // below it.
  if (copy.size() <= backupPath.size() + 1) return std::nullopt;
  std::string_view below = copy.substr(backupPath.size() + 1);
  size_t slash = below.find('\\');
  // No further backslash means a file directly in the backup folder, which has no source.
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view top = below.substr(0, slash);
  std::string_view rest = below.substr(slash);
  // A drive's one letter, or a server's name.
  if (top.size() == 1) return std::string(top) + ":" + std::string(rest);
  return "\\\\" + std::string(top) + std::string(rest);
}

VerifyReport RunVerify(VerifyFiles& files, const VerifyRequest& request, CopyRecord& record,
                       ProgressSink& progress) {
  return Verification(files, request, record, progress).Run();
}

// The order matters: a missing folder outranks damage, and damage outranks a stop, so a stopped
// run that found something gives 1.
int VerifyExitCode(const VerifyReport& report) {
  if (report.backupFolderMissing) return 2;
  if (report.DamageFound()) return 1;
  return report.stopped ? 3 : 0;
}

namespace {

// An error's text is added only when the finding has an error and errorText is given, and never to
// a successful copy again. The default covers Unreadable and any other verdict.
std::string FindingLine(const VerifyFinding& finding,
                        const std::function<std::string(uint32_t)>& errorText) {
  std::string reason = finding.error && errorText ? ": " + errorText(finding.error) : "";
  switch (finding.verdict) {
    case CopyVerdict::Repair:
      return finding.failed
                 ? "Damaged, could not be copied again from its source: " + finding.path + reason
                 : "Repaired (damaged in the backup, copied again from its source): " +
                       finding.path;
    case CopyVerdict::Damaged:
      return "Damaged, cannot be repaired: " + finding.path;
    case CopyVerdict::Missing:
      return "Missing from the backup folder (the next backup makes it again): " + finding.path;
    case CopyVerdict::BackUpAgain:
      return finding.failed
                 ? "Differs from its source, could not be backed up again: " + finding.path + reason
                 : "Differs from its source under the same date and size, backed up again (the "
                   "old copy kept as an older version): " +
                       finding.path;
    default:
      return "Could not be read: " + finding.path + reason;
  }
}

}  // namespace

std::vector<std::string> VerifyLogLines(const VerifyReport& report, std::string_view startedText,
                                        const std::function<std::string(uint32_t)>& errorText) {
  std::string line = std::string(report.slice ? "Rolling check (a slice of the copies, after the "
                                                "pass) started "
                                              : "Verification started ") +
                     std::string(startedText);
  if (report.backupFolderMissing)
    return {line + ": the backup folder " + report.backupFolder + " is missing."};
  // finished minus started is kept at zero or more, so a clock set back shows 0 s; cancelled is
  // tested before stopped and words a stop by Cancel.
  line += ", took " + std::to_string(std::max<int64_t>(report.finished - report.started, 0)) +
          " s" +
          (report.cancelled ? ", cancelled before its end"
           : report.stopped ? ", stopped before its end"
                            : "") +
          ": " + Counted(report.copiesChecked, "copy", "copies");
  // A slice reads no versions, so its line leaves them out.
  if (!report.slice)
    line += " and " + Counted(report.versionsChecked, "older version", "older versions");
  line += " checked";
  char amount[64];
  double megabytes = report.bytesRead / 1e6;
  // A zero seconds gives 0 MB/s rather than a division by zero; 300 MB in 12 s gives " (300 MB, 25
  // MB/s)".
  std::snprintf(amount, sizeof amount, " (%.0f MB, %.0f MB/s)", megabytes,
                report.seconds > 0 ? megabytes / report.seconds : 0.0);
  line += amount;
  if (report.compareContents)
    line += ", " + Counted(report.sourcesCompared, "source", "sources") + " compared";
  if (report.hashesRecorded)
    line += ", " + std::to_string(report.hashesRecorded) + " recorded for the first time";
  if (report.unchecked)
    line += ", " + std::to_string(report.unchecked) + " with nothing to check against";
  if (report.DamageFound())
    line +=
        ", " + Counted(static_cast<int64_t>(report.findings.size()), "finding", "findings") + ".";
  else
    line += report.stopped ? ", nothing wrong found in them." : ", all good.";
  std::vector<std::string> lines{line};
  for (const auto& finding : report.findings) lines.push_back(FindingLine(finding, errorText));
  return lines;
}

std::string VerifyAllGoodText(const VerifyReport& report) {
  std::string text = "The backup was checked: " + Counted(report.copiesChecked, "copy", "copies") +
                     " and " + Counted(report.versionsChecked, "older version", "older versions") +
                     " read back, nothing wrong found.";
  // The versions count is told even for a slice, which reads none.
  if (report.unchecked)
    text.append(1, ' ')
        .append(Counted(report.unchecked, "file", "files"))
        .append(
            " had nothing to check against (backed up before contents were recorded, and their "
            "files changed since).");
  return text;
}

std::string VerifyOutcomeText(const VerifyReport& report) {
  std::string found = VerifyNoticeText(report);
  // A missing folder or a run that ended gives the notice when there is one, else the all-good
  // text; only a stopped run tells how far it got and then adds any notice.
  if (report.backupFolderMissing || !report.stopped)
    return found.empty() ? VerifyAllGoodText(report) : found;
  std::string text = std::string(report.cancelled ? "The check of the backup was cancelled"
                                                  : "The check of the backup was stopped") +
                     " before its end: " + Counted(report.copiesChecked, "copy", "copies") +
                     " and " + Counted(report.versionsChecked, "older version", "older versions") +
                     " read back";
  return found.empty() ? text + ", nothing wrong found in them." : text + ". " + found;
}

std::string VerifyNoticeText(const VerifyReport& report) {
  if (report.backupFolderMissing)
    return "The backup could not be checked: " + report.backupFolder + " is missing.";
  if (!report.DamageFound()) return {};
  // Successful repairs, missing copies and successful copies again each have a tally; everything
  // else, failed copies again and unreadable files included, is told as damage that cannot be
  // repaired.
  int64_t repaired = 0, damaged = 0, missing = 0, again = 0;
  for (const auto& f : report.findings) {
    if (f.verdict == CopyVerdict::Repair && !f.failed)
      ++repaired;
    else if (f.verdict == CopyVerdict::Missing)
      ++missing;
    else if (f.verdict == CopyVerdict::BackUpAgain && !f.failed)
      ++again;
    else
      ++damaged;
  }
  std::string text = "Checking the backup found ";
  std::vector<std::string> parts;
  if (damaged)
    parts.push_back(Counted(damaged, "file damaged, which cannot be repaired",
                            "files damaged, which cannot be repaired"));
  if (repaired)
    parts.push_back(Counted(repaired, "damaged copy, repaired", "damaged copies, repaired"));
  if (missing) parts.push_back(Counted(missing, "copy missing", "copies missing"));
  if (again)
    parts.push_back(
        Counted(again, "changed file, backed up again", "changed files, backed up again"));
  // Parts are joined by "; " in a fixed order: damaged, repaired, missing, backed up again.
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  return text + ". The log tells which.";
}

}  // namespace tv
