#pragma once
// A pass on a thread of its own, waited for only while its calls on the backup folder answer
// (call_watch.h): a frozen share would otherwise hold the pass, and the process, for minutes.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "backup/pass/call_watch.h"
#include "backup/pass/pass_report.h"
#include "backup/progress_sink.h"

namespace tv {

// How long a call on the backup folder may take before the folder counts as unreachable.
constexpr std::chrono::seconds kBackupCallBound{30};

// The progress a pass's thread reports to, cut off once the pass is given up: from then on it
// asks the pass to stop and reaches nothing of the caller's.
class DetachableProgress : public ProgressSink {
 public:
  explicit DetachableProgress(ProgressSink& inner) : inner_(&inner) {}
  void SetLabel(std::string_view text) override;
  void HandlePendingEvents() override;
  bool StopRequested() override;
  void Detach();

 private:
  std::mutex mutex_;
  ProgressSink* inner_;
};

// What a pass has done so far, as its thread last told it: all a pass given up can report.
class PassSoFar {
 public:
  void Tell(const PassReport& report);
  PassReport Get();

 private:
  std::mutex mutex_;
  PassReport report_;
};

using BoundedPass = std::function<PassReport(ProgressSink&, PassSoFar&)>;

struct BoundedOutcome {
  PassReport report;     // the pass's, or what it told so far when given up
  bool givenUp = false;  // a call on the backup folder did not return in time
};

// Runs pass on a thread of its own and gives its report. When a call marked on watch has run for
// bound (looked at every slice), the pass is given up instead: the watch refuses the pass's calls
// from then on, its progress is cut off, and its thread is left to end on its own once the stuck
// call returns. pass must hold what it uses (it may outlive the call). What pass throws is
// thrown here.
BoundedOutcome RunBounded(BoundedPass pass, ProgressSink& progress,
                          std::shared_ptr<CallWatch> watch, CallWatch::Clock::duration bound,
                          std::chrono::milliseconds slice);

}  // namespace tv
