#pragma once
// What the system says for the backup-area check (BackupAreaCheck): "B:\bk\.", "b:\BK~1" and a
// link or junction leading into the backup folder all count.
#include <string>

#include "backup/medium/backup_area.h"

namespace tv {

class WinAreaProbes : public AreaProbes {
 public:
  FolderIdentity Identify(const std::string& path) override;
  bool IsLink(const std::string& path) override;
};

}  // namespace tv
