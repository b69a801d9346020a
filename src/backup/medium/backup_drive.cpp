/*
 * Writes and reads the identity file that marks a backup folder. From what the probes report of
 * the stored path, it decides whether to use that path, take up its id, adopt it, call it missing
 * or foreign, or follow the id to where it now lies. DecideBackupFolder looks at the stored path
 * first and searches other drives through FindElsewhere only when that path is missing, foreign or
 * lacks the stored id. The search looks at each candidate once and stops when the probes run out
 * of time. The text helpers phrase the results for the user.
 */
#include "backup/medium/backup_drive.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/text.h"
#include "paths/paths.h"

namespace tv {

namespace {

// ParseBackupIdentity refuses any text whose first line differs from this.
constexpr std::string_view kFirstLine = "Tessvale backup folder";
// Sixteen random bytes, two hex digits each.
constexpr size_t kIdDigits = 32;

bool IsIdText(std::string_view id) {
  if (id.size() != kIdDigits) return false;
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "E:" of "E:\Backup".
std::string DriveOf(std::string_view path) { return std::string(path.substr(0, 2)); }

// Compares only the first two characters, ignoring case: "e:\x" and "E:\y" are on one drive.
bool IsOnDrive(std::string_view path, std::string_view root) {
  return EqualsIgnoringCase(DriveOf(path), DriveOf(root));
}

std::optional<BackupFolderDecision> FoundAt(BackupDriveProbes& probes, const std::string& path,
                                            const std::string& storedId) {
  FolderLook look = probes.Look(path);
  // A candidate counts only when it exists and carries the same id; it is then reported as Moved
  // there.
  if (look.exists && look.id == storedId)
    return BackupFolderDecision{BackupFolderVerdict::Moved, path, storedId};
  return std::nullopt;
}

// The id on the drives present: the same path below each other drive's root first (a drive that
// came back under another letter), then every folder directly below any root (the folder renamed
// or moved up), until the probes run out of time.
std::optional<BackupFolderDecision> FindElsewhere(BackupDriveProbes& probes,
                                                  const std::string& path,
                                                  const std::string& storedId) {
  std::vector<std::string> roots = probes.DriveRoots();
  // The stored path is marked as already looked at, so neither pass asks about it again.
  std::vector<std::string> looked{FoldCase(NormalPath(path))};
  auto lookAt = [&](const std::string& folder) -> std::optional<BackupFolderDecision> {
    std::string key = FoldCase(NormalPath(folder));
    if (std::find(looked.begin(), looked.end(), key) != looked.end()) return std::nullopt;
    looked.push_back(key);
    return FoundAt(probes, folder, storedId);
  };
  for (const std::string& root : roots) {
    // The stored path's own drive would only give the stored path back.
    if (IsOnDrive(path, root)) continue;
    // Running out of time ends the search as if the id were nowhere.
    if (probes.OutOfTime()) return std::nullopt;
    if (auto found = lookAt(SamePathOnDrive(path, root))) return found;
  }
  for (const std::string& root : roots) {
    if (probes.OutOfTime()) return std::nullopt;
    for (const std::string& folder : probes.Subfolders(root)) {
      if (probes.OutOfTime()) return std::nullopt;
      if (auto found = lookAt(folder)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

// Each byte gives two lowercase hex digits, high half first: 0x3a gives "3a", so 16 bytes make the
// 32 digits IsIdText wants.
BackupIdentity NewBackupIdentity(const uint8_t (&random)[16], std::string computer,
                                 std::string user, int64_t now) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (uint8_t byte : random) {
    id += kHex[byte >> 4];
    id += kHex[byte & 15];
  }
  return {std::move(id), std::move(computer), std::move(user), now};
}

std::string FormatBackupIdentity(const BackupIdentity& identity) {
  // Lines end in CRLF; ParseBackupIdentity also accepts a bare LF.
  return std::string(kFirstLine) + "\r\nid=" + identity.id + "\r\ncomputer=" + identity.computer +
         "\r\nuser=" + identity.user + "\r\ncreated=" + std::to_string(identity.created) + "\r\n";
}

std::optional<BackupIdentity> ParseBackupIdentity(std::string_view text) {
  BackupIdentity identity;
  bool first = true;
  // Lines without '=' and unknown keys are skipped; a repeated key keeps its last value.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "id") identity.id = Lower(value);
    if (key == "computer") identity.computer = value;
    if (key == "user") identity.user = value;
    // A value that is not a number leaves created as it was.
    if (key == "created")
      std::from_chars(value.data(), value.data() + value.size(), identity.created);
  }
  // Empty text, or text with no valid id line, fails here.
  if (!IsIdText(identity.id)) return std::nullopt;
  return identity;
}

BackupFolderDecision DecideBackupFolder(BackupDriveProbes& probes, const std::string& storedPath,
                                        const std::string& storedId) {
  using V = BackupFolderVerdict;
  // The pass tells what is wrong with a path that is not a full one.
  if (!IsFullPath(storedPath)) return {V::Use, storedPath, storedId};
  std::string path = WithBackslashes(storedPath);
  // Only drive paths are searched for elsewhere; a network path is not.
  bool onDrive = !path.starts_with("\\\\");
  auto search = [&]() -> std::optional<BackupFolderDecision> {
    // Without a stored id there is nothing to search for.
    if (!onDrive || storedId.empty()) return std::nullopt;
    return FindElsewhere(probes, path, storedId);
  };
  FolderLook here = probes.Look(path);
  // A matching id means the path is used as it is; a setting without an id takes up the id found.
  if (here.exists && here.id) {
    if (*here.id == storedId) return {V::Use, storedPath, storedId};
    if (storedId.empty()) return {V::TakeId, storedPath, *here.id};
  }
  // An empty drive root may be the mount folder of a drive that is gone: as good as missing.
  if (!here.exists || (!here.id && here.empty && IsDriveRoot(path))) {
    if (auto found = search()) return *found;
    return {V::Missing, storedPath, {}};
  }
  // Another backup's id is here, but the stored backup may have moved, so search before calling
  // this one Foreign.
  if (here.id) {
    if (auto found = search()) return *found;
    return {V::Foreign, storedPath, {}};
  }
  // A folder without an id. Before ids were kept, the folder a backup was made in is adopted.
  if (storedId.empty()) {
    if (here.holdsBackup || here.empty) return {V::Adopt, storedPath, {}};
    return {V::Foreign, storedPath, {}};
  }
  // With a stored id, a folder lacking one is searched for elsewhere first; if not found, an empty
  // folder is adopted under the stored id and a full one is foreign.
  if (auto found = search()) return *found;
  if (here.empty) return {V::Adopt, storedPath, storedId};
  return {V::Foreign, storedPath, {}};
}

// Swaps the drive: "E:\Backup" with root "F:\" gives "F:\Backup".
std::string SamePathOnDrive(std::string_view path, std::string_view root) {
  return DriveOf(root) + std::string(path.substr(2));
}

std::string DriveMovedText(std::string_view oldPath, std::string_view newPath) {
  // On the same drive the folder itself moved; otherwise both drive letters are named.
  if (IsOnDrive(oldPath, newPath))
    return "The backup folder is now " + std::string(newPath) + " (it was " + std::string(oldPath) +
           ")";
  return "The backup drive is now " + DriveOf(newPath) + " (it was " + DriveOf(oldPath) +
         "): " + std::string(newPath);
}

std::string ForeignFolderText(std::string_view path) {
  return std::string(path) + " belongs to another backup";
}

std::string BackupFolderWithLabel(std::string_view path, std::string_view label) {
  if (label.empty()) return std::string(path);
  return std::string(path) + " on " + std::string(label);
}

}  // namespace tv
