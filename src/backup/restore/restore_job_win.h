#pragma once
// A restore as a job of the backup runner: it runs behind the progress window, one at a time with
// the backup passes, and tells the window that asked for it how it goes and how it ended. It is
// not a pass and is never reported as one.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/pass/progress_throttle.h"
#include "backup/pass/runner_job.h"
#include "backup/restore/restore_run.h"

namespace tv {

// Who asked for a restore; told on the window thread.
class RestoreListener {
 public:
  virtual ~RestoreListener() = default;
  // At most every 100 ms: the files done, of how many, and the one being restored now.
  virtual void RestoreProgressed(size_t done, size_t total, const std::string& path) = 0;
  virtual void RestoreFinished(const RestoreReport& report) = 0;
};

// The asker's hold on its restore, shared with the job: the asker may go before the job has run.
class RestoreTicket {
 public:
  explicit RestoreTicket(RestoreListener& listener) : listener_(&listener) {}

  // From any thread: the restore ends after the file being restored.
  void Cancel() { cancel_ = true; }
  bool CancelAsked() const { return cancel_; }
  // On the window thread, when the asker goes: the restore ends after its file, nobody is told.
  void Leave() {
    listener_ = nullptr;
    cancel_ = true;
  }
  // On the window thread: the asker, or nullptr once it has left.
  RestoreListener* Listener() const { return listener_; }

 private:
  std::atomic<bool> cancel_{false};
  RestoreListener* listener_;  // read and written on the window thread only
};

// What the backup folder's copy record and versions records say its files hold; read as they
// are needed, on the caller's thread.
RestoreContents ReadRecordedContents(const std::string& backupPath);

class RestoreJob : public RunnerJob, private RestoreProgress {
 public:
  // logged: told on the worker once the restore is in the log (the history keeps it).
  // backupPath: the backup folder the steps restore from, whose records tell what its copies
  // and versions hold.
  RestoreJob(std::vector<RestoreStep> steps, std::string backupPath,
             std::shared_ptr<RestoreTicket> ticket,
             std::function<void(const RestoreReport&)> logged = nullptr)
      : steps_(std::move(steps)),
        backupPath_(std::move(backupPath)),
        ticket_(std::move(ticket)),
        logged_(std::move(logged)) {}

  // On the worker: the restore itself, written to the log as it ends.
  void Run(JobProgress& progress) override;
  // On the window thread: the asker, if it is still there, learns the outcome.
  void Finished() override;

 private:
  void Step(size_t done, size_t total, const std::string& path) override;
  bool Cancelled() override;

  std::vector<RestoreStep> steps_;
  std::string backupPath_;
  std::shared_ptr<RestoreTicket> ticket_;
  std::function<void(const RestoreReport&)> logged_;
  JobProgress* progress_ = nullptr;  // while Run runs
  RestoreReport report_;
  ProgressThrottle throttle_{std::chrono::milliseconds(100)};
};

}  // namespace tv
