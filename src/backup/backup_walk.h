#pragma once
// The mirroring pass: a breadth-first walk of the listed folders that copies each file whose backup
// copy is missing or older. It reaches files and windows only through the two interfaces below.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "backup/pass_report.h"

namespace tv {

class CopyPool;

struct FolderEntry {
  std::string name;
  bool isFolder = false;
  bool hiddenOrSystem = false;
  bool isLink = false;  // a symbolic link or junction: never descended into
  bool readOnly = false;
  int64_t modified = 0;  // last write, in whole seconds
};

class BackupFileSystem {
 public:
  virtual ~BackupFileSystem() = default;
  // Every entry of a folder but "." and "..", hidden ones included, in the file system's order;
  // empty when the folder is missing or unreadable.
  virtual std::vector<FolderEntry> List(const std::string& folder) = 0;
  // Creates one folder; true when it exists afterwards.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Replaces target with a complete copy of source that keeps the source's modification time. On
  // failure target is left as it was and nothing else is left behind.
  virtual bool CopyFileAtomically(const std::string& source, const std::string& target) = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetLabel(std::string_view text) = 0;
  // Lets pending window events run; called once per folder, and while the pass waits for copies.
  virtual void HandlePendingEvents() = 0;
  // True once the pass should end early (the session is ending); asked before each file.
  virtual bool StopRequested() { return false; }
};

// One folder a pass starts from. A listed folder is mirrored with its whole tree; a folder where
// a change was seen may be mirrored on its own (its files, not its subfolders).
struct PassTarget {
  std::string folder;
  bool wholeTree = true;
};

std::string ProgressText(std::string_view folder);

class BackupWalk {
 public:
  // With a pool, copies run on its threads while the walk goes on; without one, one after another.
  // The file system must then take calls from several threads and outlive the pool's jobs.
  BackupWalk(BackupFileSystem& fs, ProgressSink& progress, CopyPool* copies = nullptr)
      : fs_(fs), progress_(progress), copies_(copies) {}
  PassReport Run(const std::vector<std::string>& folderList, const std::string& backUpPath);
  PassReport RunTargets(const std::vector<PassTarget>& targets, const std::string& backUpPath);

 private:
  void MirrorFolder(const std::string& source, std::vector<PassTarget>* work);
  bool MakeDestination(const std::string& source, std::string& destination);
  void Copy(const std::string& source, const std::string& target);
  void Count(std::optional<PassFailure> failure);
  // Waits, handling window events meanwhile, until at most `pending` copies are left, and counts
  // the ones that finished.
  void WaitForCopies(size_t pending);

  BackupFileSystem& fs_;
  ProgressSink& progress_;
  CopyPool* copies_;
  std::unordered_set<std::string> copiedInto_;  // destination folders already walked in this pass
  std::string backUpPath_;
  std::unordered_set<std::string> madeFolders_;  // destination levels already made in this pass
  PassReport report_;
};

}  // namespace tv
