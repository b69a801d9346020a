#pragma once
// A verification as a job of the backup runner: behind the progress window, one at a time with
// the passes and restores, stopped as they are (Pause holds it back, Exit stops it at its next
// file). It writes its lines to the log on the worker and tells whoever asked its report.
#include <atomic>
#include <functional>
#include <string>

#include "backup/pass/runner_job.h"
#include "backup/verify/verify_run.h"
#include "settings/settings.h"

namespace tv {

class VerifyJob : public RunnerJob {
 public:
  // finished: on the window thread, with the report.
  VerifyJob(std::string backUpPath, BackupFolderMark mark, bool compareContents,
            std::function<void(const VerifyReport&)> finished)
      : backUpPath_(std::move(backUpPath)),
        mark_(std::move(mark)),
        compareContents_(compareContents),
        finished_(std::move(finished)) {}

  void Run(JobProgress& progress) override;
  void Finished() override {
    if (finished_) finished_(report_);
  }
  // The progress window's Cancel: the check ends at its next file, told as cancelled.
  bool Cancellable() const override { return true; }
  void Cancel() override { cancel_ = true; }

 private:
  std::string backUpPath_;
  BackupFolderMark mark_;
  bool compareContents_;
  std::function<void(const VerifyReport&)> finished_;
  VerifyReport report_;
  std::atomic<bool> cancel_{false};
};

// The rolling check's slice after a pass (rolling_check.h): the copies due now read back, its
// findings acted on as a verification's, its place kept in the program's state. finished: on the
// window thread, with the report, or nullptr when no slice ran (none was due, or the backup
// folder has gone since the pass).
class RollingCheckJob : public RunnerJob {
 public:
  RollingCheckJob(std::string backUpPath, BackupFolderMark mark,
                  std::function<void(const VerifyReport*)> finished)
      : backUpPath_(std::move(backUpPath)),
        mark_(std::move(mark)),
        finished_(std::move(finished)) {}

  void Run(JobProgress& progress) override;
  void Finished() override {
    if (finished_) finished_(ran_ ? &report_ : nullptr);
  }

 private:
  std::string backUpPath_;
  BackupFolderMark mark_;
  std::function<void(const VerifyReport*)> finished_;
  VerifyReport report_;
  bool ran_ = false;
};

}  // namespace tv
