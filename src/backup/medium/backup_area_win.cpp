/*
 * Answers the backup-area check's questions on Win32 through IdentifyFolder and ProbeItem.
 */
#include "backup/medium/backup_area_win.h"

#include "backup/medium/file_system_win.h"

namespace tv {

FolderIdentity WinAreaProbes::Identify(const std::string& path) { return IdentifyFolder(path); }

bool WinAreaProbes::IsLink(const std::string& path) {
  std::optional<FolderEntry> item = ProbeItem(path);
  return item && item->isLink;
}

}  // namespace tv
