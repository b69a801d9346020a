#include <windows.h>

#include <algorithm>
#include <ctime>
#include <future>
#include <optional>
#include <system_error>

#include "backup/backup_window_win.h"
#include "backup/copy_pool.h"
#include "backup/file_system_win.h"
#include "backup/listing_prefetch.h"
#include "backup/pass_log_win.h"
#include "backup/run_backup.h"
#include "backup/version_shelf_win.h"
#include "platform/win/log_win.h"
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

bool ShouldTendVersions(const PassReport& report, KeepVersions keep) {
  if (keep == KeepVersions::Off || report.stopped) return false;
  return std::none_of(report.failures.begin(), report.failures.end(), [](const PassFailure& f) {
    return f.kind == FailureKind::BackupFolderMissing;
  });
}

// The upkeep of the versions tree after a pass, on a thread of its own while the progress window
// goes on handling its messages; on this thread alone when the system refuses one.
std::vector<std::string> TendVersionsBeside(ProgressSink& window, const std::string& backUpPath,
                                            KeepVersions keep) {
  auto tend = [backUpPath, keep] {
    WinVersionShelf shelf;
    return UpkeepLogLines(TendVersions(shelf, backUpPath, keep, SystemTicks));
  };
  try {
    std::future<std::vector<std::string>> upkeep = std::async(std::launch::async, tend);
    while (upkeep.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
      window.HandlePendingEvents();
    return upkeep.get();
  } catch (const std::system_error&) {
    return tend();
  }
}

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
  KeepVersions keep = KeepVersionsOf(settings_);
  BackupWalk walk(files, window, copies ? &*copies : nullptr, listings ? &*listings : nullptr);
  walk.KeepVersions(keep != KeepVersions::Off);
  lastReport_ = walk.RunTargets(targets, backUpPath);
  if (ShouldTendVersions(lastReport_, keep))
    upkeepLines_ = TendVersionsBeside(window, backUpPath, keep);
  lastReport_.started = started;
  lastReport_.finished = std::time(nullptr);
}

// After the progress window has gone: the log, then whoever shows the outcome.
void BackupRunner::RunRequest(const PassRequest& request) {
  RunOnePass(request.full ? ListedFolders(settings_) : request.targets);
  LogPass(lastReport_);
  if (!upkeepLines_.empty()) win::AppendLogLines(upkeepLines_);
  upkeepLines_.clear();
  if (passFinished_) passFinished_(lastReport_);
}

void BackupRunner::RunBackup() {
  gate_.Run(PassRequest::Full(), [this](const PassRequest& r) { RunRequest(r); });
}

void BackupRunner::RunBackupOf(const std::vector<PassTarget>& targets) {
  gate_.Run(PassRequest::Of(targets), [this](const PassRequest& r) { RunRequest(r); });
}

}  // namespace tv
