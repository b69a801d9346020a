#pragma once
// Before a pass's first copy: the backup folder is this backup's, found where its drive went, or
// given its id; anything else ends the pass before a file is written.
#include <optional>
#include <string>
#include <vector>

#include "backup/pass/pass_report.h"
#include "settings/settings.h"

namespace tv {

struct BackupFolderReady {
  std::string path;                        // where the pass backs up
  std::optional<PassFailure> failure;      // set: nothing may be written
  std::optional<BackupFolderFound> found;  // what the settings take, when it differs
  std::vector<std::string> notes;          // for the log: the drive found under another letter
};

BackupFolderReady PrepareBackupFolder(const std::string& backUpPath, const BackupFolderMark& mark);

}  // namespace tv
