#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backup/pass/pass_completeness.h"
#include "backup/pass/pass_gate.h"
#include "backup/pass/pass_report.h"
#include "backup/pass/pass_stop.h"
#include "backup/pass/pass_target.h"
#include "backup/pass/progress_view.h"
#include "backup/pass/runner_job.h"
#include "backup/progress_sink.h"
#include "platform/win/ui_task_win.h"
#include "settings/settings_service.h"

namespace tv {

namespace win {
class AppWindows;
}

// How long an ending process waits for the work to stop at its next file.
inline constexpr std::chrono::milliseconds kStopBound{15000};

// Runs the process's backup passes, and any other job given to it (a restore), one at a time on a
// worker thread behind a progress window. Everything about them reaches the window thread as
// tasks posted through the runner (win::UiTasks), the jobs' own included: the folder being
// entered goes to the progress window's label, the finished report to whoever asked for the work.
// The window thread never waits for the work, except in StopAndWait when the process is ending. All
// calls are made from the window thread.
class BackupRunner {
 public:
  // The backup folder, the folder list and what to leave out are taken from the saved settings
  // when each pass starts (on the window thread; the worker gets copies), so a save made meanwhile
  // counts from the next pass on.
  // The progress window counts itself into windows, and the runner too while it works: a process
  // whose only work is a pass ends when it has finished.
  BackupRunner(const SettingsService& settings, win::AppWindows& windows,
               ProgressViews progressViews);
  // Stops the work at its next file and waits for it (bounded as StopAndWait).
  ~BackupRunner();
  BackupRunner(const BackupRunner&) = delete;
  BackupRunner& operator=(const BackupRunner&) = delete;

  // Asks for one full backup pass over the listed folders and returns at once. A request made
  // while work runs has one more pass run after it.
  void RunBackup(PassCause cause = PassCause::Other);
  // A pass over the given folders only (the folders where changes were seen). Requests made while
  // work runs are merged into the one pass that follows it: their folders gathered, or a full
  // pass when any of them asked for one.
  void RunBackupOf(const std::vector<PassTarget>& targets);
  void Run(const PassRequest& request) { Request(request); }
  // Keeps a pass (what changed while the monitor is paused) until ReleaseHeldPass; it never starts
  // by itself. Kept passes are merged as waiting requests are.
  void HoldPass(const PassRequest& request) { gate_.Hold(request); }
  // Asks for the kept pass now; false when none was kept.
  bool ReleaseHeldPass();
  // Runs any other job the same way: behind the progress window, one at a time with the passes,
  // stopped as they are; it tells its own outcome. Jobs asked for while work runs run in order
  // after it (a merged pass first).
  void RunJob(std::unique_ptr<RunnerJob> job);

  // Whether a pass or job is running or waiting to.
  bool Busy() const { return gate_.busy(); }

  // Has the running work end at its next file, and every later one at once (nothing queued
  // runs): the process is on its way out. Returns at once.
  void RequestStop(StopReason reason = StopReason::ProgramClosed);
  // RequestStop, then waits at most bound for the worker to have ended (a copy under way is
  // finished or undone, so no copy is half written and no temporary file left). True when no
  // worker runs any more. Its finished report is still handed on by the message loop, if it runs.
  bool StopAndWait(std::chrono::milliseconds bound = kStopBound,
                   StopReason reason = StopReason::ProgramClosed);

  // What the most recent pass did; empty before the first one.
  const PassReport& LastPassReport() const { return lastReport_; }

  // Called on the window thread after every backup pass, once it is in the log and before the
  // finished handler: the history keeps it. Its backupComplete is set by then.
  void SetPassRecorder(std::function<void(const PassReport&)> recorder) {
    passRecorder_ = std::move(recorder);
  }

  // Called on the window thread after every backup pass (its lines are in the log by then),
  // whatever started it: the tray icon tells the outcome. Other jobs are not passes and tell
  // their outcome to whoever asked for them. An empty handler removes it.
  void SetPassFinishedHandler(std::function<void(const PassReport&)> handler) {
    passFinished_ = std::move(handler);
  }
  // Called on the window thread when a pass found the backup folder elsewhere or gave it its id:
  // the settings take it before the next pass starts.
  void SetBackupFolderFoundHandler(std::function<void(const BackupFolderFound&)> handler) {
    backupFolderFound_ = std::move(handler);
  }
  // Called on the window thread after every piece of work of any kind, once the next one (if
  // any) has started: Busy() tells whether more runs.
  void SetWorkEndedHandler(std::function<void()> handler) { workEnded_ = std::move(handler); }

 private:
  // What the worker thread shares with the window thread.
  struct Worker;
  class PassJob;

  void Request(const PassRequest& request);
  void StartPass(const PassRequest& request);
  void Start(std::unique_ptr<RunnerJob> job);
  void Finished();
  void PassFinished(PassReport report);
  void JoinWorker();

  const SettingsService& settings_;
  win::AppWindows& windows_;
  ProgressViews progressViews_;
  PassGate gate_;
  std::shared_ptr<PassStop> stop_ = std::make_shared<PassStop>();  // shared with the worker
  win::UiTasks tasks_;
  std::unique_ptr<ProgressView> window_;  // the progress window of the work running
  std::unique_ptr<RunnerJob> job_;        // the work running, until its Finished has run
  std::thread thread_;
  std::shared_ptr<Worker> worker_;
  PassReport lastReport_;
  std::function<void(const PassReport&)> passFinished_;
  std::function<void(const PassReport&)> passRecorder_;
  BackupCompleteness completeness_;  // over every pass of this process
  std::function<void(const BackupFolderFound&)> backupFolderFound_;
  std::function<void()> workEnded_;
};

}  // namespace tv
