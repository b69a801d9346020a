#include "backup/backup_area_win.h"

#include <windows.h>

#include <mutex>
#include <optional>
#include <unordered_map>

#include "backup/backup_paths.h"
#include "backup/file_system_win.h"
#include "common/text.h"
#include "platform/win/text_win.h"

namespace tv {

// What the system calls things, remembered for a few seconds: the watcher asks for every changed
// path and every folder it watches, and asking costs Wine a name conversion each time.
class NameCache {
 public:
  // The rule for a backup folder, with what the system says of it, as a pass builds it.
  BackupAreaRule Rule(const std::string& backUpPath) {
    std::lock_guard lock(mutex_);
    Expire();
    if (!rule_ || backupPath_ != backUpPath) {
      backupPath_ = backUpPath;
      std::string normal = NormalPath(backUpPath);
      rule_ = IsUsableBackupFolder(normal) ? BackupAreaRule(normal, IdentifyFolder(normal))
                                           : BackupAreaRule();
    }
    return *rule_;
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
    rule_.reset();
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
  std::optional<BackupAreaRule> rule_;
  std::unordered_map<std::string, std::string> names_;
};

BackupArea::BackupArea() : names_(std::make_unique<NameCache>()) {}
BackupArea::~BackupArea() = default;

bool BackupArea::Contains(const std::string& path, const std::string& backUpPath,
                          const std::optional<FolderIdentity>& identity) const {
  BackupAreaRule rule = names_->Rule(backUpPath);
  std::string spelled = WithBackslashes(path);
  // The spelling settles most paths without asking the system.
  if (rule.Contains(spelled)) return true;
  if (rule.backUpPath().empty()) return false;
  return rule.Contains({spelled, names_->Resolved(NormalPath(spelled)), identity});
}

}  // namespace tv
