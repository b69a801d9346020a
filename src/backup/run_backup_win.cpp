#include <algorithm>

#include "backup/backup_walk.h"
#include "backup/backup_window_win.h"
#include "backup/file_system_win.h"
#include "backup/pass_gate.h"
#include "backup/run_backup.h"
#include "startup/app.h"

namespace tv {

namespace {

std::vector<std::string> ListedFolders(const SettingsRecord& settings) {
  size_t count =
      std::clamp<size_t>(std::max<int>(settings.folderCount, 0), 0, settings.folderList.size());
  return {settings.folderList.begin(), settings.folderList.begin() + count};
}

void RunOnePass() {
  // Read at the start of each pass: edits made meanwhile count from the next pass on.
  std::vector<std::string> folders = ListedFolders(App().settings);
  std::string backUpPath = App().settings.backUpPath;
  BackUp window;
  WaitCursor hourglass;
  WinFileSystem files;
  BackupWalk(files, window).Run(folders, backUpPath);
}

}  // namespace

void RunBackup() {
  static PassGate gate;
  gate.Run(RunOnePass);
}

}  // namespace tv
