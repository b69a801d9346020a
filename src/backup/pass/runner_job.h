#pragma once
// Work the backup runner runs, one at a time on its worker thread behind the progress window: a
// backup pass, a restore. Each kind keeps its own report and tells it in Finished.
#include <functional>

#include "backup/progress_sink.h"

namespace tv {

// What a job has while it runs on the worker: the progress window's label (SetLabel, handed on
// at HandlePendingEvents), the stop request, and the one way back to the window thread.
class JobProgress : public ProgressSink {
 public:
  // From the worker: task runs on the window thread, after what the job posted before and before
  // its Finished; dropped when the runner is gone.
  virtual void Post(std::function<void()> task) = 0;
};

class RunnerJob {
 public:
  virtual ~RunnerJob() = default;
  // On the worker. Polls progress.StopRequested() before each file.
  virtual void Run(JobProgress& progress) = 0;
  // On the window thread once the worker has ended and the progress window has gone: tells the
  // outcome to whoever asked for the work.
  virtual void Finished() = 0;
  // On the window thread once it has run, before the next work starts.
  virtual void Settle() {}
  // Whether the progress window offers Cancel for it; Cancel comes on the window thread, and the
  // job ends at its next file as it does when stopped, told as cancelled.
  virtual bool Cancellable() const { return false; }
  virtual void Cancel() {}
};

}  // namespace tv
