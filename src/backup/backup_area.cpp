#include "backup/backup_area.h"

#include "backup/backup_paths.h"
#include "common/text.h"

namespace tv {

namespace {

// The backup folder and everything in it; of a whole drive, only its one-letter mirror folders.
bool IsBackupTree(std::string_view path, std::string_view backupFolder) {
  if (!IsSameOrInside(path, backupFolder)) return false;
  if (!IsDriveRoot(backupFolder)) return true;
  std::string root = FoldCase(NormalPath(backupFolder));
  std::string inner = FoldCase(NormalPath(path));
  if (inner == root) return false;
  std::string_view below = std::string_view(inner).substr(root.size() + 1);
  return CharCount(below.substr(0, below.find('\\'))) == 1;
}

}  // namespace

BackupAreaRule::BackupAreaRule(std::string_view backUpPath, FolderIdentity backup,
                               std::span<const std::string_view> protectedFolders) {
  if (!IsUsableBackupFolder(WithBackslashes(backUpPath))) return;
  backUpPath_ = NormalPath(backUpPath);
  backup_ = std::move(backup);
  for (std::string_view folder : protectedFolders) protected_.emplace_back(folder);
}

bool BackupAreaRule::InArea(std::string_view path, std::string_view backupFolder) const {
  if (IsBackupTree(path, backupFolder)) return true;
  for (const std::string& folder : protected_)
    if (IsSameOrInside(path, JoinPath(NormalPath(backupFolder), folder))) return true;
  return false;
}

bool BackupAreaRule::Contains(const FolderSighting& folder) const {
  if (backUpPath_.empty()) return false;
  if (InArea(folder.path, backUpPath_)) return true;
  if (!backup_.found) return false;
  if (!folder.realPath.empty() && InArea(folder.realPath, backup_.finalPath)) return true;
  // The backup folder itself by another way in; a whole drive may itself be a source.
  return folder.identity && folder.identity->SameAs(backup_) && !IsDriveRoot(backup_.finalPath);
}

}  // namespace tv
