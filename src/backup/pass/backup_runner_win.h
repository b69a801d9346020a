#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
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
#include "backup/progress_sink.h"
#include "platform/win/ui_task_win.h"
#include "settings/settings.h"

namespace tv {

namespace win {
class AppWindows;
}
class BackUp;

// Work the runner runs on its worker thread: reports its progress to progress (the folder it
// enters; polled for the stop request before each file) and returns what it did. A backup pass is
// one; a restore is another.
using RunnerJob = std::function<PassReport(ProgressSink& progress)>;

// How long an ending process waits for the work to stop at its next file.
inline constexpr std::chrono::milliseconds kStopBound{15000};

// Runs the process's backup passes, and any other job given to it, one at a time on a worker
// thread behind the progress window. Everything about them reaches the window thread as posted
// tasks (win::UiTasks): the folder being entered goes to the progress window's label, the finished
// report to the log and then to the handler. The window thread never waits for the work, except
// in StopAndWait when the process is ending. All calls are made from the window thread.
class BackupRunner {
 public:
  // The backup folder and the folder list are read from settings when each pass starts (on the
  // window thread; the worker gets copies), so edits made meanwhile count from the next pass on.
  // The progress window counts itself into windows, and the runner too while it works: a process
  // whose only work is a pass ends when it has finished.
  BackupRunner(const SettingsRecord& settings, win::AppWindows& windows);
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
  // Runs any job the same way: behind the progress window, one at a time with the passes, stopped
  // as they are, its report logged and handed to the finished handler. Jobs asked for while work
  // runs run in order after it (a merged pass first).
  void RunJob(RunnerJob job);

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

  // What the most recent pass or job did; empty before the first one.
  const PassReport& LastPassReport() const { return lastReport_; }

  // Called on the window thread after every backup pass, once it is in the log and before the
  // finished handler: the history keeps it. Its backupComplete is set by then.
  void SetPassRecorder(std::function<void(const PassReport&)> recorder) {
    passRecorder_ = std::move(recorder);
  }

  // Called on the window thread after every pass or job (its lines are in the log by then),
  // whatever started it: the tray icon tells the outcome. An empty handler removes it.
  void SetPassFinishedHandler(std::function<void(const PassReport&)> handler) {
    passFinished_ = std::move(handler);
  }

 private:
  // What the worker thread shares with the window thread.
  struct Worker;

  void Request(const PassRequest& request);
  void StartPass(const PassRequest& request);
  void Start(RunnerJob job);
  void Finished(PassReport report);
  void JoinWorker();

  const SettingsRecord& settings_;
  win::AppWindows& windows_;
  PassGate gate_;
  std::deque<RunnerJob> jobs_;  // waiting for the work before them
  std::shared_ptr<PassStop> stop_ = std::make_shared<PassStop>();  // shared with the worker
  win::UiTasks tasks_;
  std::unique_ptr<BackUp> window_;  // the progress window of the work running
  std::thread thread_;
  std::shared_ptr<Worker> worker_;
  PassReport lastReport_;
  std::function<void(const PassReport&)> passFinished_;
  std::function<void(const PassReport&)> passRecorder_;
  BackupCompleteness completeness_;  // over every pass of this process
};

}  // namespace tv
