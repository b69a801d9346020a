#pragma once
// Whether a path lies in the backup, by what the system says both are: "B:\bk\.", "b:\BK~1" and a
// link or junction leading into the backup folder all count.
#include <memory>
#include <string>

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

  // IsBackupArea on the full paths the system makes of both, then on the names it gives them
  // with links and short names resolved. A path that no longer exists is judged by its folder.
  bool Contains(const std::string& path, const std::string& backUpPath) const;

 private:
  std::unique_ptr<NameCache> names_;
};

}  // namespace tv
