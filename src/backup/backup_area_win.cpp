#include "backup/backup_area_win.h"

#include <windows.h>

#include <mutex>
#include <unordered_map>

#include "backup/backup_paths.h"
#include "backup/file_system_win.h"
#include "common/text.h"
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

}  // namespace

// What the system calls things, remembered for a few seconds: the watcher asks for every changed
// path and every folder it watches, and asking costs Wine a name conversion each time.
class NameCache {
 public:
  FolderIdentity Backup(const std::string& backupFull) {
    std::lock_guard lock(mutex_);
    Expire();
    if (backupPath_ != backupFull) {
      backupPath_ = backupFull;
      backup_ = IdentifyFolder(backupFull);
    }
    return backup_;
  }

  // The system's name for a full path: its folder's name (worked out the same way) and its own
  // name, unless it is a link or a short name, which the system resolves. Empty when unknown.
  std::string Resolved(const std::string& full) {
    std::lock_guard lock(mutex_);
    Expire();
    return ResolvedLocked(full);
  }

 private:
  void Expire() {
    ULONGLONG now = GetTickCount64();
    if (now - since_ < 10'000 && names_.size() < 100'000) return;
    since_ = now;
    names_.clear();
    backupPath_.clear();
  }

  std::string ResolvedLocked(const std::string& full) {
    if (IsDriveRoot(full)) return NormalPath(full);
    std::string key = FoldCase(full);
    if (auto known = names_.find(key); known != names_.end()) return known->second;
    size_t slash = full.find_last_of('\\');
    std::string name;
    if (slash != std::string::npos && slash > 0 && slash + 1 < full.size()) {
      std::string leaf = full.substr(slash + 1);
      DWORD attributes = GetFileAttributesW(win::ExtendedPath(full).c_str());
      bool link =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
      if (link || leaf.find('~') != std::string::npos) {
        FolderIdentity identity = IdentifyFolder(full);
        if (identity.found) name = NormalPath(identity.finalPath);
      }
      if (name.empty()) {
        std::string folder = ResolvedLocked(full.substr(0, slash));
        if (!folder.empty()) name = JoinPath(folder, leaf);
      }
    }
    names_[key] = name;
    return name;
  }

  std::mutex mutex_;
  ULONGLONG since_ = 0;
  std::string backupPath_;
  FolderIdentity backup_;
  std::unordered_map<std::string, std::string> names_;
};

BackupArea::BackupArea() : names_(std::make_unique<NameCache>()) {}
BackupArea::~BackupArea() = default;

bool BackupArea::Contains(const std::string& path, const std::string& backUpPath) const {
  if (!IsUsableBackupFolder(WithBackslashes(backUpPath))) return false;
  std::string full = FullPath(path);
  std::string backupFull = FullPath(backUpPath);
  if (IsBackupArea(full, backupFull)) return true;
  FolderIdentity backup = names_->Backup(backupFull);
  if (!backup.found) return false;
  std::string resolved = names_->Resolved(NormalPath(full));
  return !resolved.empty() && IsBackupArea(resolved, backup.finalPath);
}

}  // namespace tv
