#pragma once
// An in-memory file system with Windows' rules: "\" separators, names compared ignoring case, drive
// roots always present, entries listed in the order they were made.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup/backup_walk.h"
#include "common/text.h"

namespace tv::testing {

class FakeFileSystem : public BackupFileSystem {
 public:
  struct Node {
    std::string path;  // as first written
    bool isFolder = false;
    bool hidden = false;
    bool isLink = false;
    int64_t modified = 0;
    std::string content;
  };

  void AddFolder(const std::string& path, bool hidden = false, bool isLink = false) {
    nodes_[Key(path)] = Node{path, true, hidden, isLink, 0, {}};
    order_.push_back(Key(path));
  }
  void AddFile(const std::string& path, int64_t modified, const std::string& content = "x",
               bool hidden = false) {
    if (!nodes_.count(Key(path))) order_.push_back(Key(path));
    nodes_[Key(path)] = Node{path, false, hidden, false, modified, content};
  }
  void Remove(const std::string& path) {
    nodes_.erase(Key(path));
    std::erase(order_, Key(path));
  }
  const Node* Find(const std::string& path) const {
    auto it = nodes_.find(Key(path));
    return it == nodes_.end() ? nullptr : &it->second;
  }
  void MakeReadOnly(const std::string& path) { readOnly_.insert(Key(path)); }
  void FailCopiesOf(const std::string& source) { failing_.insert(Key(source)); }

  std::vector<std::string> copied;  // sources, in copy order
  int listings = 0;

  std::vector<FolderEntry> List(const std::string& folder) override {
    ++listings;
    std::vector<FolderEntry> entries;
    const Node* self = Find(folder);
    if (!IsRoot(folder) && (!self || !self->isFolder)) return entries;
    for (const auto& key : order_) {
      const Node& n = nodes_.at(key);
      if (Parent(key) != Key(folder)) continue;
      FolderEntry entry;
      entry.name = Name(n.path);
      entry.isFolder = n.isFolder;
      entry.hiddenOrSystem = n.hidden;
      entry.isLink = n.isLink;
      entry.readOnly = readOnly_.count(key) > 0;
      entry.modified = n.modified;
      entries.push_back(entry);
    }
    return entries;
  }
  bool CreateFolder(const std::string& path) override {
    if (const Node* n = Find(path)) return n->isFolder;
    if (IsRoot(path)) return true;
    if (!FolderExists(Parent(Key(path)))) return false;
    AddFolder(path);
    return true;
  }
  bool CopyFileAtomically(const std::string& source, const std::string& target) override {
    const Node* from = Find(source);
    if (!from || from->isFolder || failing_.count(Key(source))) return false;
    if (!FolderExists(Parent(Key(target)))) return false;
    copied.push_back(source);
    AddFile(target, from->modified, from->content);
    return true;
  }

  static std::string Key(const std::string& path) {
    std::string out;
    for (char c : path)
      if (!(c == '\\' && !out.empty() && out.back() == '\\')) out.push_back(c);
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return FoldCase(out);
  }

 private:
  static std::string Parent(const std::string& key) {
    size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
  }
  static std::string Name(const std::string& path) {
    std::string key = path;
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key.substr(key.rfind('\\') + 1);
  }
  static bool IsRoot(const std::string& path) { return Key(path).size() == 2; }
  bool FolderExists(const std::string& key) const {
    if (key.size() == 2) return true;
    auto it = nodes_.find(key);
    return it != nodes_.end() && it->second.isFolder;
  }

  std::map<std::string, Node> nodes_;
  std::vector<std::string> order_;
  std::set<std::string> failing_;
  std::set<std::string> readOnly_;
};

// Records the labels, and for each yield how many labels had been shown by then.
class RecordingProgress : public ProgressSink {
 public:
  std::vector<std::string> labels;
  std::vector<size_t> yieldsAfter;
  void SetLabel(std::string_view text) override { labels.emplace_back(text); }
  void HandlePendingEvents() override { yieldsAfter.push_back(labels.size()); }
};

}  // namespace tv::testing
