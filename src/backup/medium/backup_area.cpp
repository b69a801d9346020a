#include "backup/medium/backup_area.h"

#include "common/text.h"
#include "paths/paths.h"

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

BackupAreaCheck::BackupAreaCheck(AreaProbes& probes, Clock clock)
    : probes_(probes), clock_(std::move(clock)), since_(clock_()) {}

bool BackupAreaCheck::Contains(const std::string& path, const std::string& backUpPath,
                               const std::optional<FolderIdentity>& identity) {
  Expire();
  const BackupAreaRule& rule = Rule(backUpPath);
  std::string spelled = WithBackslashes(path);
  // The spelling settles most paths without asking the system.
  if (rule.Contains(spelled)) return true;
  if (rule.backUpPath().empty()) return false;
  // A folder found is named by the system as a pass names a listed folder.
  std::string real =
      identity && identity->found ? NormalPath(identity->finalPath) : Resolved(NormalPath(spelled));
  return rule.Contains({spelled, real, identity});
}

// Names change (a folder renamed, a link pointed elsewhere, the backup folder made): what the
// system said is asked again after a while.
void BackupAreaCheck::Expire() {
  auto now = clock_();
  if (now - since_ < std::chrono::seconds(10) && names_.size() < 100'000) return;
  since_ = now;
  names_.clear();
  rule_.reset();
}

// The rule for a backup folder, with what the system says of it, as a pass builds it.
const BackupAreaRule& BackupAreaCheck::Rule(const std::string& backUpPath) {
  if (!rule_ || backupPath_ != backUpPath) {
    backupPath_ = backUpPath;
    std::string normal = NormalPath(backUpPath);
    rule_ = IsUsableBackupFolder(normal) ? BackupAreaRule(normal, probes_.Identify(normal))
                                         : BackupAreaRule();
  }
  return *rule_;
}

// The system's name for a full path: its folder's name (worked out the same way) and its own
// name, unless it is a link or may be a short name, which the system resolves. Empty when unknown.
std::string BackupAreaCheck::Resolved(const std::string& full) {
  if (IsDriveRoot(full)) return NormalPath(full);
  std::string key = FoldCase(full);
  if (auto known = names_.find(key); known != names_.end()) return known->second;
  size_t slash = full.find_last_of('\\');
  std::string name;
  if (slash != std::string::npos && slash > 0 && slash + 1 < full.size()) {
    std::string leaf = full.substr(slash + 1);
    if (leaf.find('~') != std::string::npos || probes_.IsLink(full)) {
      FolderIdentity identity = probes_.Identify(full);
      if (identity.found) name = NormalPath(identity.finalPath);
    }
    if (name.empty()) {
      std::string folder = Resolved(full.substr(0, slash));
      if (!folder.empty()) name = JoinPath(folder, leaf);
    }
  }
  names_[key] = name;
  return name;
}

}  // namespace tv
