#include <windows.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <system_error>

#include "backup/backup_window_win.h"
#include "backup/copy_pool.h"
#include "backup/file_system_win.h"
#include "backup/listing_prefetch.h"
#include "backup/pass_log_win.h"
#include "backup/run_backup.h"
#include "settings/keep_versions.h"

namespace tv {

namespace {

std::vector<PassTarget> ListedFolders(const SettingsRecord& settings) {
  size_t count =
      std::clamp<size_t>(std::max<int>(settings.folderCount, 0), 0, settings.folderList.size());
  std::vector<PassTarget> targets;
  for (size_t i = 0; i < count; ++i) targets.push_back({settings.folderList[i], true});
  return targets;
}

// How long replaced copies are kept; the settings record does not hold the choice yet.
KeepVersions KeepVersionsOf(const SettingsRecord& /*settings*/) { return kDefaultKeepVersions; }

}  // namespace

void BackupRunner::RunOnePass(const std::vector<PassTarget>& targets) {
  std::string backUpPath = settings_.backUpPath;
  int64_t started = std::time(nullptr);
  BackUp window(windows_, stop_);
  WaitCursor hourglass;
  WinFileSystem files;
  // A system short of memory may refuse the threads: the pass then runs on this thread alone.
  std::optional<CopyPool> copies;
  std::optional<ListingPrefetch> listings;
  try {
    copies.emplace(CopyPool::DefaultThreads());
    listings.emplace(files, CopyPool::DefaultThreads());
  } catch (const std::system_error&) {
  }
  BackupWalk walk(files, window, copies ? &*copies : nullptr, listings ? &*listings : nullptr);
  walk.KeepVersions(KeepVersionsOf(settings_) != KeepVersions::Off);
  lastReport_ = walk.RunTargets(targets, backUpPath);
  lastReport_.started = started;
  lastReport_.finished = std::time(nullptr);
}

// After the progress window has gone: the log, then whoever shows the outcome.
void BackupRunner::RunRequest(const PassRequest& request) {
  RunOnePass(request.full ? ListedFolders(settings_) : request.targets);
  LogPass(lastReport_);
  if (passFinished_) passFinished_(lastReport_);
}

void BackupRunner::RunBackup() {
  gate_.Run(PassRequest::Full(), [this](const PassRequest& r) { RunRequest(r); });
}

void BackupRunner::RunBackupOf(const std::vector<PassTarget>& targets) {
  gate_.Run(PassRequest::Of(targets), [this](const PassRequest& r) { RunRequest(r); });
}

}  // namespace tv
