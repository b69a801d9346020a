#pragma once
// Whether a path lies in the backup, by what the system says both are: "B:\bk\.", "b:\BK~1" and a
// link or junction leading into the backup folder all count.
#include <memory>
#include <optional>
#include <string>

#include "backup/backup_area.h"

namespace tv {

class NameCache;

// Remembers what the system calls things for a few seconds, so that asking for every changed
// path stays cheap; safe on any thread.
class BackupArea {
 public:
  BackupArea();
  ~BackupArea();
  BackupArea(const BackupArea&) = delete;
  BackupArea& operator=(const BackupArea&) = delete;

  // BackupAreaRule::Contains with what the system says of both, as a pass sees them: the names it
  // gives them with links and short names resolved, and the folder's identity where the caller
  // knows it. A path that no longer exists is judged by its folder.
  bool Contains(const std::string& path, const std::string& backUpPath,
                const std::optional<FolderIdentity>& identity = std::nullopt) const;

 private:
  std::unique_ptr<NameCache> names_;
};

}  // namespace tv
