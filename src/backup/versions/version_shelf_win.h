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
  // False only for a folder that is known not to be there (not found, nor its parent).
  static bool FolderThere(const std::string& path);
  // Written beside path and moved over it; in place on a share, or where the rename is refused.
  bool WriteText(const std::string& path, const std::string& text) override;
  void RemoveAbandonedTemporary(const std::string& path, const TemporaryWriter& writer) override;

 protected:
  // The rename over the last text; lets tests refuse it as a share does.
  virtual bool Rename(const std::wstring& from, const std::wstring& to);

 private:
  WinFileSystem files_;
};

// Adds the version at versionPath (a full path as the system takes it, "\\?\" and all) to the
// record of its versions folder (version_record.h), replaced at `replaced` (ticks). A line
// that a killed writer cut short is closed first, so that it spoils only itself. Safe to call
// from several threads at once.
bool AppendVersionRecord(const std::wstring& versionPath, int64_t replaced,
                         const std::optional<ContentHash>& content = std::nullopt);

// The system clock, in ticks since 1601 (UTC).
int64_t SystemTicks();

}  // namespace tv
