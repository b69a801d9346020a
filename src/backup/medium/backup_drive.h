#pragma once
// The backup folder known by what it is: a small file in it holds a random id, which the settings
// keep beside the path. A drive that comes back under another letter is found by its id, and a
// folder that is not this backup's (another backup's, an empty mount folder left where a drive
// was) is never written into.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// One of the program's own files, named like the pass marker so that every pass, the watcher and
// the Restore window leave it out as they leave out temporary copies.
inline constexpr std::string_view kBackupIdFileName = "~tv backup id.tmp";

struct BackupIdentity {
  std::string id;        // 32 lower-case hex digits
  std::string computer;  // who made it, for a person who finds the file
  std::string user;
  int64_t created = 0;  // seconds since 1970 (UTC)
  bool operator==(const BackupIdentity&) const = default;
};

// A new identity whose id is the 16 random bytes given, in hex.
BackupIdentity NewBackupIdentity(const uint8_t (&random)[16], std::string computer,
                                 std::string user, int64_t now);
// The file's text: a first line that says what it is, then "key=value" lines (UTF-8).
std::string FormatBackupIdentity(const BackupIdentity& identity);
// None when the text is not such a file or holds no usable id.
std::optional<BackupIdentity> ParseBackupIdentity(std::string_view text);

// What a folder at a path is, as far as the decision below needs to know.
struct FolderLook {
  bool exists = false;            // a folder is there
  std::optional<std::string> id;  // the id its identity file holds, when it has a readable one
  bool empty = true;              // nothing in it but the program's own files
  bool holdsBackup = false;       // the pass marker, the versions tree or a mirrored drive folder
};

// What the decision asks the system. The drive probes may be slow (a sleeping disk, a mapped
// share): the caller bounds them.
class BackupDriveProbes {
 public:
  virtual ~BackupDriveProbes() = default;
  virtual FolderLook Look(const std::string& path) = 0;
  // The roots of the drives present that may hold a backup ("F:\"): fixed, removable and mapped
  // network drives, the drive whose volume serial is the stored hint first.
  virtual std::vector<std::string> DriveRoots() = 0;
  // The folders directly in a drive's root, as full paths.
  virtual std::vector<std::string> Subfolders(const std::string& root) = 0;
  // True once the search has taken as long as it may.
  virtual bool OutOfTime() = 0;
};

enum class BackupFolderVerdict {
  Use,      // the folder is this backup's: go on
  Adopt,    // the folder becomes this backup's: give it the id (the stored one, or a new one)
  TakeId,   // the folder already has an id, and the settings none yet: keep the folder's
  Moved,    // the id was found at another path: back up there and store it
  Missing,  // no folder of this backup's is present
  Foreign,  // the folder is there but is not this backup's: not written into
};

struct BackupFolderDecision {
  BackupFolderVerdict verdict = BackupFolderVerdict::Use;
  std::string path;  // the folder to back up into (Use, Adopt, TakeId, Moved)
  std::string id;    // the folder's id (TakeId, Moved; Use and Adopt with an id stored)
  bool operator==(const BackupFolderDecision&) const = default;
};

// What a pass does with the stored backup folder and the stored id (empty: settings made before
// ids were kept). A missing drive path, or one that is not this backup's, is looked for on the
// other drives present: the same path below each root first, then every folder directly below a
// root. A share keeps its path. An empty drive root is never adopted: it may be the mount folder
// of a drive that is gone.
BackupFolderDecision DecideBackupFolder(BackupDriveProbes& probes, const std::string& storedPath,
                                        const std::string& storedId);

// The folder's path on another drive: "E:\Backup" with "F:\" gives "F:\Backup".
std::string SamePathOnDrive(std::string_view path, std::string_view root);
// "The backup drive is now F: (it was E:): F:\Backup"
std::string DriveMovedText(std::string_view oldPath, std::string_view newPath);
// "E:\Backup belongs to another backup"
std::string ForeignFolderText(std::string_view path);
// "F:\Backup on BACKUP-STICK"; the path alone without a label.
std::string BackupFolderWithLabel(std::string_view path, std::string_view label);

}  // namespace tv
