#pragma once
// The backup walk's file system on Win32: Unicode names, paths beyond MAX_PATH, atomic copies.
#include "backup/backup_walk.h"

namespace tv {

class WinFileSystem : public BackupFileSystem {
 public:
  std::vector<FolderEntry> List(const std::string& folder) override;
  bool CreateFolder(const std::string& path) override;
  // Copies to a fresh temporary name beside target, then moves it over target.
  bool CopyFileAtomically(const std::string& source, const std::string& target) override;
};

}  // namespace tv
