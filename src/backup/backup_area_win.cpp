#include "backup/backup_area_win.h"

#include <windows.h>

#include "backup/backup_paths.h"
#include "backup/file_system_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

std::string FullPath(const std::string& path) {
  std::wstring wide = win::Widen(WithBackslashes(path));
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return WithBackslashes(path);
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return WithBackslashes(path);
  full.resize(n);
  return win::Narrow(full);
}

// The system's name for path; for a path that is not there (any more), the name of the nearest
// folder above it that is, with the rest of the path added.
std::string ResolvedPath(const std::string& full) {
  std::string rest;
  for (std::string folder = full;;) {
    FolderIdentity identity = IdentifyFolder(folder);
    if (identity.found) return NormalPath(identity.finalPath) + rest;
    size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos || slash == 0 || IsDriveRoot(folder)) return {};
    rest = folder.substr(slash) + rest;
    folder.resize(slash);
    if (IsDriveRoot(folder)) folder += '\\';
  }
}

}  // namespace

bool IsInBackupArea(const std::string& path, const std::string& backUpPath) {
  if (!IsUsableBackupFolder(WithBackslashes(backUpPath))) return false;
  std::string full = FullPath(path);
  std::string backupFull = FullPath(backUpPath);
  if (IsBackupArea(full, backupFull)) return true;
  FolderIdentity backup = IdentifyFolder(backupFull);
  if (!backup.found) return false;
  std::string resolved = ResolvedPath(full);
  return !resolved.empty() && IsBackupArea(resolved, backup.finalPath);
}

}  // namespace tv
