/*
 * Checks the stored backup path against drive probes and the mark's id, claims the folder when
 * adopting it, and fills in one of three outcomes: a failure that ends the pass, a note that the
 * drive moved, or the location and volume details the settings should take. ready.path holds the
 * given path until a verdict lets the pass go on.
 */
#include "backup/pass/backup_folder_win.h"

#include <windows.h>

#include "backup/medium/backup_drive_win.h"
#include "paths/paths.h"

namespace tv {

BackupFolderReady PrepareBackupFolder(const std::string& backUpPath, const BackupFolderMark& mark) {
  BackupFolderReady ready;
  ready.path = backUpPath;
  // The pass tells what is wrong with a path that is not a full one.
  if (!IsFullPath(backUpPath)) return ready;
  WinDriveProbes probes(mark.serial);
  BackupFolderDecision decision = DecideBackupFolder(probes, backUpPath, mark.id);
  std::string id = decision.id;
  switch (decision.verdict) {
    case BackupFolderVerdict::Missing:
      ready.failure =
          PassFailure{FailureKind::BackupFolderMissing, backUpPath, ERROR_PATH_NOT_FOUND};
      return ready;
    case BackupFolderVerdict::Foreign:
      ready.failure = PassFailure{FailureKind::BackupFolderForeign, backUpPath, 0};
      return ready;
    case BackupFolderVerdict::Adopt: {
      BackupFolderClaim claim = ClaimBackupFolder(decision.path, decision.id);
      if (claim.error) {
        ready.failure = PassFailure{FailureKind::BackupFolderMissing, backUpPath, claim.error};
        return ready;
      }
      // Another pass gave it another id meanwhile.
      if (!decision.id.empty() && claim.id != decision.id) {
        ready.failure = PassFailure{FailureKind::BackupFolderForeign, backUpPath, 0};
        return ready;
      }
      id = claim.id;
      break;
    }
    case BackupFolderVerdict::Moved:
      ready.notes.push_back(DriveMovedText(backUpPath, decision.path));
      break;
    case BackupFolderVerdict::Use:
    case BackupFolderVerdict::TakeId:
      break;
  }
  ready.path = decision.path;
  VolumeHints volume = VolumeOf(decision.path);
  // Where the volume is not found, the mark's serial and label stand, so they cause no change.
  BackupFolderFound now{decision.path, id, volume.found ? volume.serial : mark.serial,
                        volume.found ? volume.label : mark.label};
  // When nothing differs in any part, found stays empty and the settings keep what they hold.
  if (now.path != backUpPath || now.id != mark.id || now.serial != mark.serial ||
      now.label != mark.label)
    ready.found = std::move(now);
  return ready;
}

}  // namespace tv
