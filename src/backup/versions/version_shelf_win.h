#pragma once
// The versions tree on Win32, for the upkeep that thins it and keeps room on the backup drive.
#include <cstdint>

#include "backup/medium/file_system_win.h"
#include "backup/versions/version_upkeep.h"

namespace tv {

class WinVersionShelf : public VersionShelf {
 public:
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override;
  bool Remove(const std::string& path) override;
  bool Space(const std::string& folder, uint64_t& freeBytes, uint64_t& driveSize) override;
  std::optional<std::string> ReadText(const std::string& path) override;
  // Written beside path, then moved over it.
  bool WriteText(const std::string& path, const std::string& text) override;
  void RemoveAbandonedTemporary(const std::string& path, const TemporaryWriter& writer) override;

 private:
  WinFileSystem files_;
};

// The system clock, in ticks since 1601 (UTC).
int64_t SystemTicks();

}  // namespace tv
