#include "backup/pass/backup_runner_win.h"

#include <windows.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>
#include <system_error>

#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_folder_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/pass/bounded_pass.h"
#include "backup/pass/copy_pool.h"
#include "backup/pass/listing_prefetch.h"
#include "backup/pass/pass_log_win.h"
#include "backup/pass/progress_throttle.h"
#include "backup/pass/watched_calls.h"
#include "backup/versions/version_shelf_win.h"
#include "platform/win/window_win.h"
#include "settings/keep_versions.h"

namespace tv {

namespace {

// Long enough to spare thousands of label updates, short enough that the label keeps up.
constexpr std::chrono::milliseconds kLabelEvery{50};
// How often the worker looks whether a call on the backup folder is stuck.
constexpr std::chrono::milliseconds kWatchEvery{250};

bool ShouldTendVersions(const PassReport& report, KeepVersions keep) {
  if (keep == KeepVersions::Off || report.stopped) return false;
  return !BackupFolderFailure(report);
}

// One backup pass, on the worker: a file system, a copy pool and a listing prefetch of its own,
// and the record of what the copies were made from, on every medium (a trusted record spares the
// listing of the backup side, which is what a pass with nothing to copy costs most on a share);
// then the upkeep of the versions tree, its lines for the log in the report.
// Every call on the backup folder is marked on watch, and refused once the watch refuses.
PassReport MirrorPass(const std::vector<PassTarget>& targets, const std::string& storedPath,
                      const BackupFolderMark& mark, LeaveOut leaveOut, KeepVersions keep,
                      ProgressSink& progress, CallWatch& watch, PassSoFar& soFar) {
  // Nothing to back up is nothing that failed, with or without a backup folder.
  if (targets.empty()) return {};
  BackupFolderReady ready = [&] {
    CallWatch::Mark looking(watch);
    return PrepareBackupFolder(storedPath, mark);
  }();
  if (ready.failure) {
    PassReport refused;
    refused.failures.push_back(std::move(*ready.failure));
    return refused;
  }
  const std::string& backUpPath = ready.path;
  WinFileSystem winFiles;
  WatchedFileSystem files(winFiles, backUpPath, watch);
  WinCopyRecordStore winRecords;
  WatchedRecordStore records(winRecords, watch);
  PassRecord record(records);  // before the pool: its jobs add to it
  WinVersionShelf winShelf;
  WatchedShelf shelf(winShelf, watch);
  RoomKeeper room(shelf, backUpPath, SystemTicks);  // before the pool: its jobs make room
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
  walk.TellSoFar(&soFar);
  if (keep != KeepVersions::Off) walk.KeepRoom(&room);
  PassReport report = walk.RunTargets(targets, backUpPath);
  report.notes.insert(report.notes.begin(), ready.notes.begin(), ready.notes.end());
  report.backupFolder = std::move(ready.found);
  if (keep != KeepVersions::Off)
    for (const TargetTally& tally : report.targets) report.versionsKept += tally.filesReplaced;
  UpkeepReport upkeep;
  if (ShouldTendVersions(report, keep))
    upkeep = TendVersions(shelf, backUpPath, keep, SystemTicks,
                          [&progress] { return progress.StopRequested(); });
  // What went to make room for the copies is told with what went after them.
  upkeep.removedForRoom += room.removed();
  upkeep.roomBytes += room.removedBytes();
  report.versionsRemoved = upkeep.thinnedOut + upkeep.removedForRoom;
  std::vector<std::string> lines = UpkeepLogLines(upkeep);
  report.notes.insert(report.notes.end(), lines.begin(), lines.end());
  return report;
}

// The runner's progress as a job sees it on the worker: the label goes to the progress window at
// most every kLabelEvery, and tasks go to the window thread through the runner's posted tasks.
class WorkerProgress : public JobProgress {
 public:
  WorkerProgress(win::UiTasks::Poster poster, const PassStop& stop,
                 std::function<void(std::string)> showLabel)
      : poster_(poster),
        label_(
            [this, showLabel = std::move(showLabel)](std::string label) {
              Post([showLabel, label = std::move(label)] { showLabel(label); });
            },
            stop, kLabelEvery) {}

  void SetLabel(std::string_view text) override { label_.SetLabel(text); }
  void HandlePendingEvents() override { label_.HandlePendingEvents(); }
  bool StopRequested() override { return label_.StopRequested(); }
  void Post(std::function<void()> task) override { poster_.Post(std::move(task)); }

 private:
  win::UiTasks::Poster poster_;
  PostedProgress label_;
};

}  // namespace

// A backup pass as a job: it reads nothing of the settings (the runner hands it copies), writes
// its lines to the log on the worker, and tells the runner its report.
class BackupRunner::PassJob : public RunnerJob {
 public:
  // request and listed: what the pass was asked for and the folder list it read, for its report.
  PassJob(BackupRunner& runner, std::vector<PassTarget> targets, std::string backUpPath,
          BackupFolderMark mark, LeaveOut leaveOut, KeepVersions keep, const PassRequest& request,
          std::vector<std::string> listed)
      : runner_(runner),
        targets_(std::move(targets)),
        backUpPath_(std::move(backUpPath)),
        mark_(std::move(mark)),
        leaveOut_(std::move(leaveOut)),
        keep_(keep) {
    report_.full = request.full;
    report_.cause = request.cause;
    report_.listedFolders = std::move(listed);
  }

  void Run(JobProgress& progress) override {
    int64_t started = std::time(nullptr);
    PassReport asked = std::move(report_);
    try {
      report_ = BoundedMirrorPass(progress);
    } catch (const std::exception&) {
      // Only a system out of memory or threads gets here: told, never taken for a clean pass.
      report_.failures.push_back({FailureKind::CopyFailed, "", ERROR_NOT_ENOUGH_MEMORY});
    }
    report_.full = asked.full;
    report_.cause = asked.cause;
    report_.listedFolders = std::move(asked.listedFolders);
    report_.backUpPath = report_.backupFolder ? report_.backupFolder->path : backUpPath_;
    if (report_.stopped && report_.stopReason == StopReason::None)
      report_.stopReason = runner_.stop_->Reason();
    if (!report_.started) report_.started = started;
    report_.finished = std::time(nullptr);
    LogPass(report_);
  }
  // Before the next work starts: a pass reads the backup folder from the settings.
  void Settle() override {
    if (report_.backupFolder && runner_.backupFolderFound_)
      runner_.backupFolderFound_(*report_.backupFolder);
  }
  void Finished() override { runner_.PassFinished(std::move(report_)); }

 private:
  // The pass on a thread of its own, given up when the backup folder stops answering; the thread
  // keeps copies of what it uses, as it may outlive this job.
  PassReport BoundedMirrorPass(JobProgress& progress) {
    auto watch = std::make_shared<CallWatch>();
    BoundedPass pass = [targets = targets_, path = backUpPath_, mark = mark_, leaveOut = leaveOut_,
                        keep = keep_, watch](ProgressSink& sink, PassSoFar& soFar) {
      return MirrorPass(targets, path, mark, leaveOut, keep, sink, *watch, soFar);
    };
    BoundedOutcome outcome = RunBounded(pass, progress, watch, kBackupCallBound, kWatchEvery);
    if (outcome.givenUp) {
      outcome.report.failures.push_back(
          {FailureKind::BackupFolderUnreachable, backUpPath_, ERROR_SEM_TIMEOUT});
      outcome.report.notes.push_back("The backup folder did not answer for " +
                                     std::to_string(kBackupCallBound.count()) +
                                     " s; copies under way then were not counted.");
    }
    return std::move(outcome.report);
  }

  BackupRunner& runner_;
  std::vector<PassTarget> targets_;
  std::string backUpPath_;
  BackupFolderMark mark_;
  LeaveOut leaveOut_;
  KeepVersions keep_;
  PassReport report_;
};

struct BackupRunner::Worker {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

BackupRunner::BackupRunner(const SettingsService& settings, win::AppWindows& windows,
                           ProgressViews progressViews)
    : settings_(settings), windows_(windows), progressViews_(std::move(progressViews)) {}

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

bool BackupRunner::ReleaseHeldPass() {
  if (!gate_.HoldsPass()) return false;
  if (std::optional<PassRequest> now = gate_.ReleaseHeld()) StartPass(*now);
  return true;
}

void BackupRunner::RunJob(std::unique_ptr<RunnerJob> job) {
  if (std::unique_ptr<RunnerJob> now = gate_.Enter(std::move(job))) Start(std::move(now));
}

// The settings are taken here, on the window thread, as the pass starts.
void BackupRunner::StartPass(const PassRequest& request) {
  SettingsRecord settings = settings_.Snapshot();
  std::vector<PassTarget> targets =
      request.full ? WholeTrees(settings.folderList) : request.targets;
  Start(std::make_unique<PassJob>(*this, std::move(targets), settings.backUpPath,
                                  settings.backUpMark, LeaveOut(settings), settings.keepVersions,
                                  request, settings.folderList));
}

void BackupRunner::Start(std::unique_ptr<RunnerJob> job) {
  windows_.Opened();  // until Finished: the loop runs while the work does
  job_ = std::move(job);
  worker_ = std::make_shared<Worker>();
  win::UiTasks::Poster poster = tasks_.poster();
  // The worker reaches the runner only through posted tasks, which run on the window thread while
  // the runner (which owns their window) exists. The job is the runner's until Finished.
  thread_ = std::thread([this, job = job_.get(), worker = worker_, stop = stop_, poster] {
    WorkerProgress progress(poster, *stop, [this](const std::string& label) {
      if (window_) window_->SetLabel(label);
    });
    job->Run(progress);
    {
      std::lock_guard lock(worker->mutex);
      worker->done = true;
    }
    worker->ended.notify_all();
    poster.Post([this] { Finished(); });
  });
  // The window is made while the work already runs (what the worker tells reaches it only
  // through posted tasks, which run after this): its making costs a short pass nothing.
  window_ = progressViews_ ? progressViews_(*stop_, [this] { StopAndWait(); }) : nullptr;
  if (window_ && job_->Cancellable()) window_->OfferCancel([job = job_.get()] { job->Cancel(); });
}

// On the window thread, once the worker has ended: the progress window goes; the work that waited
// starts, then the job tells its outcome.
void BackupRunner::Finished() {
  JoinWorker();
  window_.reset();
  std::unique_ptr<RunnerJob> job = std::move(job_);
  job->Settle();
  if (stop_->Requested()) gate_.DropPending();
  // The next work starts before the outcome is told, so the handlers see whether more runs.
  PassGate::Next next = gate_.Finished();
  if (next.pass)
    StartPass(*next.pass);
  else if (next.job)
    Start(std::move(next.job));
  job->Finished();
  if (workEnded_) workEnded_();
  windows_.Closed();  // last: it may end the loop
}

void BackupRunner::PassFinished(PassReport report) {
  lastReport_ = std::move(report);
  lastReport_.backupComplete = completeness_.PassEnded(lastReport_);
  if (passRecorder_) passRecorder_(lastReport_);
  if (passFinished_) passFinished_(lastReport_);
}

void BackupRunner::JoinWorker() {
  if (thread_.joinable()) thread_.join();
  worker_.reset();
}

void BackupRunner::RequestStop(StopReason reason) {
  stop_->Request(reason);
  gate_.DropPending();
}

bool BackupRunner::StopAndWait(std::chrono::milliseconds bound, StopReason reason) {
  RequestStop(reason);
  if (!worker_) return true;
  std::unique_lock lock(worker_->mutex);
  return worker_->ended.wait_for(lock, bound, [&] { return worker_->done; });
}

}  // namespace tv
