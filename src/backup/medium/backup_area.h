#pragma once
// The one rule for what belongs to the backup: a pass never walks it as a source, and the watcher
// neither watches it nor reports its changes (the copies a pass makes would start the next pass).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backup/file_system.h"
#include "backup/versions/versions.h"

namespace tv {

// A folder as its caller knows it: the path it was reached by, and what the system says of it
// where that is known.
struct FolderSighting {
  std::string path;
  std::string realPath;  // the system's name for it (links and short names resolved); or empty
  std::optional<FolderIdentity> identity;
};

// Folders below the backup folder, by their path relative to it, that belong to the backup beside
// the mirrors: never walked as a source and never a change, even when the backup folder is a whole
// drive (whose other folders may be sources). The pass and the watcher both take them from here.
inline constexpr std::string_view kProtectedFolderNames[] = {kVersionsFolder};
inline constexpr std::span<const std::string_view> kProtectedBackupFolders{kProtectedFolderNames};

class BackupAreaRule {
 public:
  // Nothing belongs to it: no usable backup folder is set.
  BackupAreaRule() = default;
  // backUpPath as set; backup: what the system says it is (not found: spelling alone decides).
  // An empty or relative backUpPath is no backup folder: nothing belongs to it.
  explicit BackupAreaRule(
      std::string_view backUpPath, FolderIdentity backup = {},
      std::span<const std::string_view> protectedFolders = kProtectedBackupFolders);

  // The backup folder and everything in it, by spelling (case, "/", ".", ".." and doubled or
  // trailing "\" not counted), by the system's names and by identity. When the backup folder is
  // a whole drive ("D:\"), only its one-letter mirror folders ("D:\C") and the protected folders
  // count, so the drive's other folders can still be listed sources.
  bool Contains(const FolderSighting& folder) const;
  // By the path's spelling alone, for callers that cannot ask the system.
  bool Contains(std::string_view path) const {
    return Contains(FolderSighting{std::string(path), {}, std::nullopt});
  }

  const std::string& backUpPath() const { return backUpPath_; }

 private:
  bool InArea(std::string_view path, std::string_view backupFolder) const;

  std::string backUpPath_;  // normal form; empty when there is none
  FolderIdentity backup_;
  std::vector<std::string> protected_;
};

// What deciding on a path asks the system.
class AreaProbes {
 public:
  virtual ~AreaProbes() = default;
  // What the folder at path is, links followed; not found for anything but a folder.
  virtual FolderIdentity Identify(const std::string& path) = 0;
  // Whether the item at path is a link (or junction), which the system names by where it leads.
  virtual bool IsLink(const std::string& path) = 0;
};

// The rule for any path, with what the system says of it, as a pass sees it: the backup folder
// identified, and the path named as the system names it (links and short names on the way
// resolved), or by the folder's identity where the caller knows it. What the system says is kept
// for a few seconds, so that asking for every changed path stays cheap. One thread at a time.
class BackupAreaCheck {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit BackupAreaCheck(
      AreaProbes& probes, Clock clock = [] { return std::chrono::steady_clock::now(); });

  // A path that no longer exists is judged by its folder.
  bool Contains(const std::string& path, const std::string& backUpPath,
                const std::optional<FolderIdentity>& identity = std::nullopt);

 private:
  const BackupAreaRule& Rule(const std::string& backUpPath);
  std::string Resolved(const std::string& full);
  void Expire();

  AreaProbes& probes_;
  Clock clock_;
  std::chrono::steady_clock::time_point since_;
  std::string backupPath_;
  std::optional<BackupAreaRule> rule_;
  std::unordered_map<std::string, std::string> names_;  // case-folded path -> system's name
};

}  // namespace tv
