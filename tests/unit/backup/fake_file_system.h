#pragma once
// An in-memory file system with Windows' rules: "\" separators, names compared ignoring case (or,
// like Wine's Linux drive, not), drive roots always present, entries listed in the order they were
// made, folder links that lead elsewhere.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/file_system.h"
#include "backup/progress_sink.h"
#include "backup/versions/version_record.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"

namespace tv::testing {

inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kDiskFull = 112;

// A listing's entry with a name alone, or a folder's.
inline FolderEntry Entry(std::string name, bool isFolder = false) {
  FolderEntry entry;
  entry.name = std::move(name);
  entry.isFolder = isFolder;
  return entry;
}

class FakeFileSystem : public BackupFileSystem {
 public:
  struct Node {
    std::string path;  // as first written
    bool isFolder = false;
    bool hidden = false;
    std::string linkTarget;  // a folder link when not empty
    FileStamp stamp;
    std::string content;
    uint64_t index = 0;
    bool system = false;
  };

  explicit FakeFileSystem(bool caseSensitive = false) : caseSensitive_(caseSensitive) {}

  void AddFolder(const std::string& path, bool hidden = false) {
    Put(Node{path, true, hidden, {}, {}, {}, 0});
  }
  void AddLink(const std::string& path, const std::string& target) {
    Put(Node{path, true, false, target, {}, {}, 0});
  }
  void AddFile(const std::string& path, int64_t modified, const std::string& content = "x",
               bool hidden = false) {
    Put(Node{path, false, hidden, {}, {modified, content.size()}, content, 0});
  }
  // Removes path and everything below it.
  void Remove(const std::string& path) {
    std::string key = Key(path);
    auto below = [&](const std::string& k) { return k == key || k.starts_with(key + "\\"); };
    std::erase_if(nodes_, [&](const auto& node) { return below(node.first); });
    std::erase_if(order_, below);
  }
  const Node* Find(const std::string& path) const {
    auto it = nodes_.find(Resolve(Key(path)));
    return it == nodes_.end() ? nullptr : &it->second;
  }
  void MarkSystem(const std::string& path) { nodes_.at(Key(path)).system = true; }
  void MakeReadOnly(const std::string& path) { readOnly_.insert(Key(path)); }
  void FailCopiesOf(const std::string& source) { failing_.insert(Key(source)); }
  void HealCopiesOf(const std::string& source) { failing_.erase(Key(source)); }
  void LockSource(const std::string& source) { locked_.insert(Key(source)); }
  // Another program holds the file open: a copy onto it keeps it as a version first, then fails.
  void LockTarget(const std::string& target) { lockedTargets_.insert(Key(target)); }
  // The source is saved again while each of its next `times` copies reads it.
  void ChangeDuringCopies(const std::string& source, int times) { changing_[Key(source)] = times; }

  std::function<void()> beforeCopy;   // runs at the start of every copy
  std::vector<std::string> copied;    // sources, in copy order
  std::vector<std::string> removed;   // temporary files removed
  std::vector<std::string> versions;  // versions kept, in the order they were made
  std::set<uint32_t> deadWriters;     // process ids no longer running
  // Leftovers that tell of a copy written in place and cut short: the target's name they give.
  std::map<std::string, std::string> cutShortInPlace;
  MediumTimes medium;
  // The drive's free bytes when set: copies take their size and fail for room past it.
  std::optional<uint64_t> freeBytes;
  // When set, each version kept is added to its folder's versions record as replaced then.
  std::optional<int64_t> versionsKeptAt;
  int listings = 0;
  std::vector<std::string> listedFolders;  // as asked for, in order
  int folderCreations = 0;                 // CreateFolder calls
  int probes = 0;                          // LearnTimes calls

  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    ++listings;
    listedFolders.push_back(folder);
    std::string key = Resolve(Key(folder));
    if (!FolderExists(key)) return kPathNotFound;
    for (const auto& child : order_) {
      const Node& n = nodes_.at(child);
      if (Parent(child) != key) continue;
      FolderEntry entry;
      entry.name = Name(n.path);
      entry.isFolder = n.isFolder;
      entry.hidden = n.hidden;
      entry.system = n.system;
      entry.isLink = !n.linkTarget.empty();
      entry.readOnly = readOnly_.count(child) > 0;
      entry.stamp = n.stamp;
      entries.push_back(entry);
    }
    return 0;
  }
  FsResult CreateFolder(const std::string& path) override {
    ++folderCreations;
    auto it = nodes_.find(Key(path));
    if (it != nodes_.end()) {
      if (!it->second.linkTarget.empty()) return {FsOutcome::IsLink, 0};
      return it->second.isFolder ? FsResult{} : FsResult{FsOutcome::Failed, kAccessDenied};
    }
    std::string key = Resolve(Key(path));
    if (IsRoot(key) || FolderExists(key)) return {};
    if (!FolderExists(Parent(key))) return {FsOutcome::Failed, kPathNotFound};
    AddFolder(Through(path));
    return {};
  }
  FsResult CopyFileAtomically(const std::string& source, const std::string& target,
                              const std::string& versionFolder) override {
    if (beforeCopy) beforeCopy();
    const Node* from = Find(source);
    std::string key = Key(source);
    if (!from || from->isFolder) return {FsOutcome::Failed, kPathNotFound};
    if (locked_.count(key)) return {FsOutcome::SourceInUse, kSharingViolation};
    if (failing_.count(key)) return {FsOutcome::Failed, kAccessDenied};
    if (!FolderExists(Parent(Resolve(Key(target))))) return {FsOutcome::Failed, kPathNotFound};
    if (changing_[key] > 0) {
      --changing_[key];
      AddFile(from->path, from->stamp.modified + 1, from->content + "+");
      return {FsOutcome::SourceChanged, 0};
    }
    Node copy = *from;
    if (freeBytes && copy.content.size() > *freeBytes) return {FsOutcome::Failed, kDiskFull};
    FsResult result;
    if (const Node* old = Find(target); old && !versionFolder.empty()) {
      KeepVersion(*old, versionFolder);
      result.versionKept = true;
    }
    if (lockedTargets_.count(Key(target))) return {FsOutcome::Failed, kSharingViolation, true};
    copied.push_back(source);
    if (freeBytes) *freeBytes -= copy.content.size();
    AddFile(Through(target), copy.stamp.modified, copy.content);
    return result;
  }
  // Hashes as the real one does: what was written, and the replaced copy's hash into the versions
  // record.
  FsResult CopyFileKeepingContent(const std::string& source, const std::string& target,
                                  const std::string& versionFolder,
                                  const std::optional<ContentHash>& replaced,
                                  std::optional<ContentHash>& content) override {
    replacedContent_ = replaced;
    FsResult result = CopyFileAtomically(source, target, versionFolder);
    replacedContent_.reset();
    content.reset();
    if (result.ok()) content = HashOf(Find(target)->content);
    return result;
  }
  // Checks the bytes as the real one does, before anything is placed.
  FsResult CopyFileChecked(const std::string& source, const std::string& target,
                           const std::string& versionFolder, const ContentHash& expected,
                           const std::string& damagedTarget, bool& damaged) override {
    const Node* from = Find(source);
    damaged = from && !from->isFolder && !(HashOf(from->content) == expected);
    if (!damaged) return CopyFileAtomically(source, target, versionFolder);
    if (damagedTarget.empty()) return {FsOutcome::Damaged, 0};
    return CopyFileAtomically(source, damagedTarget, "");
  }
  FolderIdentity Identify(const std::string& path) override {
    std::string key = Resolve(Key(path));
    FolderIdentity identity;
    if (!IsRoot(key) && !nodes_.count(key)) {
      identity.error = kPathNotFound;
      return identity;
    }
    identity.found = true;
    identity.isFolder = IsRoot(key) || nodes_.at(key).isFolder;
    identity.volume = static_cast<unsigned char>(key[0]);
    identity.index = IsRoot(key) ? 1 : nodes_.at(key).index;
    identity.finalPath = IsRoot(key) ? key + "\\" : nodes_.at(key).path;
    return identity;
  }
  MediumTimes LearnTimes(const std::string&) override {
    ++probes;
    return medium;
  }
  void UseTimes(const MediumTimes& used) override { medium = used; }
  std::optional<std::string> RemoveAbandonedTemporary(const std::string& path,
                                                      const TemporaryWriter& writer) override {
    if (!deadWriters.count(writer.process)) return std::nullopt;
    removed.push_back(path);
    Remove(path);
    auto cut = cutShortInPlace.find(path);
    if (cut == cutShortInPlace.end()) return std::nullopt;
    return cut->second;
  }

  FsResult KeepOnlyAsVersion(const std::string& path, const std::string& versionFolder) override {
    const Node* node = Find(path);
    if (!node) return {};
    KeepVersion(*node, versionFolder);
    Remove(path);
    return {};
  }

  // Keeps node as a version in folder, made with the folders above it when missing.
  void KeepVersion(const Node& node, const std::string& folder) {
    for (size_t slash = folder.find('\\', 3);; slash = folder.find('\\', slash + 1)) {
      std::string level = folder.substr(0, slash);
      if (!Find(level)) AddFolder(level);
      if (slash == std::string::npos) break;
    }
    for (unsigned counter = 1;; ++counter) {
      std::string path =
          folder + "\\" + VersionFileName(Name(node.path), node.stamp.modified, counter);
      if (Find(path)) continue;
      versions.push_back(path);
      AddFile(path, node.stamp.modified, node.content);
      if (versionsKeptAt) {
        std::string record = JoinPath(folder, kVersionRecordName);
        const Node* old = Find(record);
        AddFile(record, *versionsKeptAt,
                (old ? old->content : "") +
                    VersionRecordLine(Name(path), *versionsKeptAt, replacedContent_));
      }
      return;
    }
  }

  std::string Key(const std::string& path) const {
    std::string out;
    for (char c : path)
      if (!(c == '\\' && !out.empty() && out.back() == '\\')) out.push_back(c);
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return caseSensitive_ ? out : FoldCase(out);
  }

 private:
  std::optional<ContentHash> replacedContent_;  // of the copy the current copy replaces
  void Put(Node node) {
    std::string key = Key(node.path);
    if (!nodes_.count(key)) order_.push_back(key);
    auto old = nodes_.find(key);
    node.index = old != nodes_.end() ? old->second.index : ++lastIndex_;
    nodes_[key] = std::move(node);
  }
  // The key with every link on the way replaced by where it leads.
  std::string Resolve(std::string key) const {
    for (int hops = 0; hops < 40; ++hops) {
      bool replaced = false;
      for (size_t end = key.find('\\'); !replaced; end = key.find('\\', end + 1)) {
        std::string prefix = key.substr(0, end);
        auto it = nodes_.find(prefix);
        if (it != nodes_.end() && !it->second.linkTarget.empty()) {
          key = Key(it->second.linkTarget) + (end == std::string::npos ? "" : key.substr(end));
          replaced = true;
        }
        if (end == std::string::npos) break;
      }
      if (!replaced) return key;
    }
    return key;
  }
  // Where a new entry at path lands: in the folder its parent path leads to.
  std::string Through(const std::string& path) const {
    std::string parent = Resolve(Parent(Key(path)));
    auto it = nodes_.find(parent);
    return (it == nodes_.end() ? parent : it->second.path) + "\\" + Name(path);
  }
  static std::string Parent(const std::string& key) {
    size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
  }
  static std::string Name(const std::string& path) {
    std::string key = path;
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key.substr(key.rfind('\\') + 1);
  }
  static bool IsRoot(const std::string& key) { return key.size() == 2 && key[1] == ':'; }
  bool FolderExists(const std::string& key) const {
    if (IsRoot(key)) return true;
    auto it = nodes_.find(key);
    return it != nodes_.end() && it->second.isFolder;
  }

  bool caseSensitive_;
  uint64_t lastIndex_ = 1;
  std::map<std::string, Node> nodes_;
  std::vector<std::string> order_;
  std::set<std::string> failing_, locked_, readOnly_, lockedTargets_;
  std::map<std::string, int> changing_;
};

// The fake file system is not thread-safe; this serialises every call, as a real one would
// take care of itself. onList, when set, runs before each listing, outside the lock.
class LockedFileSystem : public BackupFileSystem {
 public:
  explicit LockedFileSystem(FakeFileSystem& fs) : fs_(fs) {}
  std::function<void(const std::string&)> onList;
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    if (onList) onList(folder);
    std::lock_guard lock(mutex_);
    return fs_.List(folder, entries);
  }
  FsResult CreateFolder(const std::string& path) override {
    std::lock_guard lock(mutex_);
    return fs_.CreateFolder(path);
  }
  FsResult CopyFileAtomically(const std::string& source, const std::string& target,
                              const std::string& versionFolder) override {
    std::lock_guard lock(mutex_);
    return fs_.CopyFileAtomically(source, target, versionFolder);
  }
  FsResult CopyFileChecked(const std::string& source, const std::string& target,
                           const std::string& versionFolder, const ContentHash& expected,
                           const std::string& damagedTarget, bool& damaged) override {
    std::lock_guard lock(mutex_);
    return fs_.CopyFileChecked(source, target, versionFolder, expected, damagedTarget, damaged);
  }
  FolderIdentity Identify(const std::string& path) override {
    std::lock_guard lock(mutex_);
    return fs_.Identify(path);
  }
  MediumTimes LearnTimes(const std::string& folder) override {
    std::lock_guard lock(mutex_);
    return fs_.LearnTimes(folder);
  }
  void UseTimes(const MediumTimes& medium) override {
    std::lock_guard lock(mutex_);
    fs_.UseTimes(medium);
  }
  std::optional<std::string> RemoveAbandonedTemporary(const std::string& path,
                                                      const TemporaryWriter& writer) override {
    std::lock_guard lock(mutex_);
    return fs_.RemoveAbandonedTemporary(path, writer);
  }
  FsResult KeepOnlyAsVersion(const std::string& path, const std::string& versionFolder) override {
    std::lock_guard lock(mutex_);
    return fs_.KeepOnlyAsVersion(path, versionFolder);
  }

 private:
  FakeFileSystem& fs_;
  std::mutex mutex_;
};

// Records the labels, and for each yield how many labels had been shown by then; asks the pass to
// stop after a number of StopRequested calls when stopAfter is set.
class RecordingProgress : public ProgressSink {
 public:
  std::vector<std::string> labels;
  std::vector<size_t> yieldsAfter;
  int stopAfter = -1;  // how many checks go ahead before every later one asks to stop
  void SetLabel(std::string_view text) override { labels.emplace_back(text); }
  void HandlePendingEvents() override { yieldsAfter.push_back(labels.size()); }
  bool StopRequested() override {
    if (stopAfter < 0) return false;
    if (stopAfter == 0) return true;
    --stopAfter;
    return false;
  }
};

}  // namespace tv::testing
