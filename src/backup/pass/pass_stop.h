#pragma once
// A request that a running backup pass end at its next file: made when the session ends or the
// monitor is told to exit, never withdrawn (the process is on its way out). The backup runner
// owns one; the window that learns of the end makes the request, from any thread.
#include <atomic>

#include "backup/pass/pass_report.h"

namespace tv {

class PassStop {
 public:
  // The first reason given is the one kept: the session's end also closes the program.
  void Request(StopReason reason = StopReason::ProgramClosed) {
    StopReason none = StopReason::None;
    reason_.compare_exchange_strong(none, reason);
    requested_ = true;
  }
  bool Requested() const { return requested_; }
  StopReason Reason() const { return reason_; }

 private:
  std::atomic<bool> requested_{false};
  std::atomic<StopReason> reason_{StopReason::None};
};

}  // namespace tv
