#include <windows.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "backup/backup_walk.h"
#include "backup/backup_window_win.h"
#include "backup/copy_pool.h"
#include "backup/file_system_win.h"
#include "backup/pass_gate.h"
#include "backup/pass_log_win.h"
#include "backup/run_backup.h"
#include "startup/app.h"

namespace tv {

namespace {

PassReport lastReport;
std::function<void(const PassReport&)> passFinished;

std::vector<PassTarget> ListedFolders(const SettingsRecord& settings) {
  size_t count =
      std::clamp<size_t>(std::max<int>(settings.folderCount, 0), 0, settings.folderList.size());
  std::vector<PassTarget> targets;
  for (size_t i = 0; i < count; ++i) targets.push_back({settings.folderList[i], true});
  return targets;
}

void RunOnePass(const std::vector<PassTarget>& targets) {
  // The backup folder is read at the start of each pass: edits made meanwhile count from the
  // next pass on.
  std::string backUpPath = App().settings.backUpPath;
  int64_t started = std::time(nullptr);
  BackUp window;
  WaitCursor hourglass;
  WinFileSystem files;
  CopyPool copies(CopyPool::DefaultThreads());
  lastReport = BackupWalk(files, window, &copies).RunTargets(targets, backUpPath);
  lastReport.started = started;
  lastReport.finished = std::time(nullptr);
}

// After the progress window has gone: the log, then whoever shows the outcome.
void TellOutcome() {
  LogPass(lastReport);
  if (passFinished) passFinished(lastReport);
}

PassGate& Gate() {
  static PassGate gate;
  return gate;
}

// The folder list is read when the pass starts, so edits made meanwhile count.
void RunRequest(const PassRequest& request) {
  RunOnePass(request.full ? ListedFolders(App().settings) : request.targets);
  TellOutcome();
}

}  // namespace

void RunBackup() { Gate().Run(PassRequest::Full(), RunRequest); }

void RunBackupOf(const std::vector<PassTarget>& targets) {
  Gate().Run(PassRequest::Of(targets), RunRequest);
}

const PassReport& LastPassReport() { return lastReport; }

void SetPassFinishedHandler(std::function<void(const PassReport&)> handler) {
  passFinished = std::move(handler);
}

}  // namespace tv
