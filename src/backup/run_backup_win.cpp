#include <windows.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "backup/backup_paths.h"
#include "backup/backup_walk.h"
#include "backup/backup_window_win.h"
#include "backup/file_system_win.h"
#include "backup/pass_gate.h"
#include "backup/pass_log_win.h"
#include "backup/run_backup.h"
#include "platform/win/text_win.h"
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

// A pass with folders to mirror and no backup folder to write into stored nothing: that is its
// first failure, even when no file was there to fail on its own.
void NoteMissingBackupFolder(PassReport& report, const std::string& backUpPath, bool anyTargets) {
  if (!anyTargets) return;
  for (const auto& failure : report.failures)
    if (failure.kind == FailureKind::BackupFolderMissing) return;
  DWORD error = ERROR_SUCCESS;
  if (IsUsableBackupFolder(backUpPath)) {
    // The short form lets the system clean up the spelling ("B:/bk", "B:\bk\."); "D:" alone
    // would name the current folder of that drive.
    std::wstring probe = win::Widen(backUpPath);
    if (probe.size() == 2) probe += L'\\';
    if (probe.size() >= MAX_PATH - 12) probe = win::ExtendedPath(backUpPath);
    DWORD attributes = GetFileAttributesW(probe.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
  }
  report.failures.insert(report.failures.begin(),
                         {FailureKind::BackupFolderMissing, backUpPath, error});
}

void RunOnePass(const std::vector<PassTarget>& targets) {
  // The backup folder is read at the start of each pass: edits made meanwhile count from the
  // next pass on.
  std::string backUpPath = App().settings.backUpPath;
  int64_t started = std::time(nullptr);
  BackUp window;
  WaitCursor hourglass;
  WinFileSystem files;
  lastReport = BackupWalk(files, window).RunTargets(targets, backUpPath);
  lastReport.started = started;
  lastReport.finished = std::time(nullptr);
  NoteMissingBackupFolder(lastReport, backUpPath, !targets.empty());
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
