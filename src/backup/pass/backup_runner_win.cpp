#include "backup/pass/backup_runner_win.h"

#include <windows.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>
#include <system_error>

#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/pass/backup_window_win.h"
#include "backup/pass/copy_pool.h"
#include "backup/pass/listing_prefetch.h"
#include "backup/pass/pass_log_win.h"
#include "backup/pass/progress_throttle.h"
#include "backup/versions/version_shelf_win.h"
#include "platform/win/window_win.h"
#include "settings/keep_versions.h"

namespace tv {

namespace {

// Long enough to spare thousands of label updates, short enough that the label keeps up.
constexpr std::chrono::milliseconds kLabelEvery{50};

// How long replaced copies are kept: the user's choice in the settings.
KeepVersions KeepVersionsOf(const SettingsRecord& settings) { return settings.keepVersions; }

bool ShouldTendVersions(const PassReport& report, KeepVersions keep) {
  if (keep == KeepVersions::Off || report.stopped) return false;
  return std::none_of(report.failures.begin(), report.failures.end(),
                      [](const PassFailure& f) { return IsBackupFolderFailure(f.kind); });
}

// One backup pass, on the worker: a file system, a copy pool and a listing prefetch of its own,
// and the record of what the copies were made from, on every medium (a trusted record spares the
// listing of the backup side, which is what a pass with nothing to copy costs most on a share);
// then the upkeep of the versions tree, its lines for the log in the report.
PassReport MirrorPass(const std::vector<PassTarget>& targets, const std::string& backUpPath,
                      LeaveOut leaveOut, KeepVersions keep, ProgressSink& progress) {
  WinFileSystem files;
  WinCopyRecordStore records;
  PassRecord record(records);  // before the pool: its jobs add to it
  // A system short of memory may refuse the threads: the pass then runs on the worker alone.
  std::optional<CopyPool> copies;
  std::optional<ListingPrefetch> listings;
  try {
    copies.emplace(CopyPool::DefaultThreads());
    listings.emplace(files, CopyPool::DefaultThreads());
  } catch (const std::system_error&) {
  }
  BackupWalk walk(files, progress, copies ? &*copies : nullptr, listings ? &*listings : nullptr);
  walk.SetLeaveOut(std::move(leaveOut));
  walk.KeepVersions(keep != KeepVersions::Off);
  walk.UseRecord(&record);
  PassReport report = walk.RunTargets(targets, backUpPath);
  if (keep != KeepVersions::Off)
    for (const TargetTally& tally : report.targets) report.versionsKept += tally.filesReplaced;
  if (ShouldTendVersions(report, keep)) {
    WinVersionShelf shelf;
    UpkeepReport upkeep = TendVersions(shelf, backUpPath, keep, SystemTicks,
                                       [&progress] { return progress.StopRequested(); });
    report.versionsRemoved = upkeep.thinnedOut + upkeep.removedForRoom;
    std::vector<std::string> lines = UpkeepLogLines(upkeep);
    report.notes.insert(report.notes.end(), lines.begin(), lines.end());
  }
  return report;
}

}  // namespace

struct BackupRunner::Worker {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

BackupRunner::BackupRunner(const SettingsRecord& settings, win::AppWindows& windows)
    : settings_(settings), windows_(windows) {}

BackupRunner::~BackupRunner() {
  if (StopAndWait())
    JoinWorker();
  else if (thread_.joinable())
    thread_.detach();  // what it still posts goes to a window that is gone
}

void BackupRunner::RunBackup(PassCause cause) { Request(PassRequest::Full(cause)); }

void BackupRunner::RunBackupOf(const std::vector<PassTarget>& targets) {
  Request(PassRequest::Of(targets));
}

void BackupRunner::Request(const PassRequest& request) {
  if (std::optional<PassRequest> now = gate_.Request(request)) StartPass(*now);
}

void BackupRunner::RunJob(RunnerJob job) {
  if (gate_.TryEnter())
    Start(std::move(job));
  else
    jobs_.push_back(std::move(job));
}

// The settings are read here, on the window thread, as the pass starts.
void BackupRunner::StartPass(const PassRequest& request) {
  std::vector<PassTarget> targets =
      request.full ? WholeTrees(settings_.folderList) : request.targets;
  std::string backUpPath = settings_.backUpPath;
  KeepVersions keep = KeepVersionsOf(settings_);
  Start([targets = std::move(targets), backUpPath = std::move(backUpPath),
         leaveOut = LeaveOut(settings_), keep, request,
         listed = settings_.folderList](ProgressSink& progress) {
    PassReport report = MirrorPass(targets, backUpPath, leaveOut, keep, progress);
    report.full = request.full;
    report.cause = request.cause;
    report.backupFolder = backUpPath;
    report.listedFolders = listed;
    return report;
  });
}

void BackupRunner::Start(RunnerJob job) {
  windows_.Opened();  // until Finished: the loop runs while the work does
  window_ = std::make_unique<BackUp>(windows_, *stop_, [this] { StopAndWait(); });
  worker_ = std::make_shared<Worker>();
  win::UiTasks::Poster poster = tasks_.poster();
  // The worker reaches the runner only through posted tasks, which run on the window thread while
  // the runner (which owns their window) exists.
  thread_ = std::thread([this, job = std::move(job), worker = worker_, stop = stop_, poster] {
    PostedProgress progress(
        [this, poster](std::string label) {
          poster.Post([this, label = std::move(label)] {
            if (window_) window_->SetLabel(label);
          });
        },
        *stop, kLabelEvery);
    PassReport report;
    int64_t started = std::time(nullptr);
    try {
      report = job(progress);
    } catch (const std::exception&) {
      // Only a system out of memory or threads gets here: told, never taken for a clean pass.
      report.failures.push_back({FailureKind::CopyFailed, "", ERROR_NOT_ENOUGH_MEMORY});
    }
    if (!report.started) report.started = started;
    if (report.stopped && report.stopReason == StopReason::None) report.stopReason = stop->Reason();
    report.finished = std::time(nullptr);
    {
      std::lock_guard lock(worker->mutex);
      worker->done = true;
    }
    worker->ended.notify_all();
    poster.Post([this, report = std::move(report)]() mutable { Finished(std::move(report)); });
  });
}

// On the window thread, once the worker has ended: the progress window goes, then the log; the
// work that waited starts, then whoever shows the outcome is told.
void BackupRunner::Finished(PassReport report) {
  JoinWorker();
  window_.reset();
  lastReport_ = std::move(report);
  if (!lastReport_.loggedByJob) {
    lastReport_.backupComplete = completeness_.PassEnded(lastReport_);
    LogPass(lastReport_);
    if (passRecorder_) passRecorder_(lastReport_);
  }
  if (stop_->Requested()) {
    gate_.DropPending();
    jobs_.clear();
  }
  // The next work starts before the outcome is told, so the handler sees whether more runs.
  if (std::optional<PassRequest> next = gate_.Finished()) {
    StartPass(*next);
  } else if (!jobs_.empty() && gate_.TryEnter()) {
    RunnerJob job = std::move(jobs_.front());
    jobs_.pop_front();
    Start(std::move(job));
  }
  if (passFinished_) passFinished_(lastReport_);
  windows_.Closed();  // last: it may end the loop
}

void BackupRunner::JoinWorker() {
  if (thread_.joinable()) thread_.join();
  worker_.reset();
}

void BackupRunner::RequestStop(StopReason reason) {
  stop_->Request(reason);
  gate_.DropPending();
  jobs_.clear();
}

bool BackupRunner::StopAndWait(std::chrono::milliseconds bound, StopReason reason) {
  RequestStop(reason);
  if (!worker_) return true;
  std::unique_lock lock(worker_->mutex);
  return worker_->ended.wait_for(lock, bound, [&] { return worker_->done; });
}

}  // namespace tv
