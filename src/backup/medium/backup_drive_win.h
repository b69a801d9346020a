#pragma once
// What the system says of backup folders and the drives present: the probes behind
// DecideBackupFolder, the volume's serial and label, and the identity file written.
#include <chrono>
#include <cstdint>
#include <string>

#include "backup/medium/backup_drive.h"

namespace tv {

struct VolumeHints {
  bool found = false;
  uint32_t serial = 0;
  std::string label;
};
// The serial number and label of the volume holding path.
VolumeHints VolumeOf(const std::string& path);
// The label of the backup folder's drive as it is now; storedLabel (kept with the folder) when
// its drive cannot be read. Shown as "F:\Backup on BACKUP-STICK" (BackupFolderWithLabel).
std::string BackupDriveLabel(const std::string& path, const std::string& storedLabel);

// The folder at path: there or not, the id in its identity file, and, without one, whether it
// is empty or holds a backup.
FolderLook LookAtFolder(const std::string& path);

struct BackupFolderClaim {
  std::string id;      // the id the folder holds now
  uint32_t error = 0;  // why no identity file could be written
};
// Gives the folder at path its identity file: with id, or a new one when id is empty. A folder
// that already has one keeps it, and its id is returned.
BackupFolderClaim ClaimBackupFolder(const std::string& path, const std::string& id);

// Whether the drive of a backup folder is not connected, as opposed to a folder missing on a drive
// that is there: the drive letter is not there, or the folder is the drive's root (the empty
// folder a drive was mounted on). Asks no device, so it never waits.
bool BackupDriveGone(const std::string& path);

// Whether this backup's folder is present, at its path or found on another drive as a pass would
// find it (it is not written to). belowRoots: as WinDriveProbes.
bool BackupFolderPresent(const std::string& path, const std::string& id, uint32_t serialHint,
                         bool belowRoots);

// The drives present, searched for at most bound in all (a sleeping disk, a mapped share far
// away); the drive whose serial is serialHint first. Without belowRoots only the same path on
// each drive is looked at, not the folders directly below the roots (a quicker look).
class WinDriveProbes : public BackupDriveProbes {
 public:
  explicit WinDriveProbes(uint32_t serialHint,
                          std::chrono::milliseconds bound = std::chrono::milliseconds(2000),
                          bool belowRoots = true);
  ~WinDriveProbes() override;
  FolderLook Look(const std::string& path) override { return LookAtFolder(path); }
  std::vector<std::string> DriveRoots() override;
  std::vector<std::string> Subfolders(const std::string& root) override;
  bool OutOfTime() override { return std::chrono::steady_clock::now() >= deadline_; }

 private:
  uint32_t serialHint_;
  bool belowRoots_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned long errorMode_ = 0;  // restored at the end: no "insert a disk" box meanwhile
};

}  // namespace tv
