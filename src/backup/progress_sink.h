#pragma once
// How a job on the runner's thread (a pass, a restore) shows where it is and learns to stop.
#include <string_view>

namespace tv {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetLabel(std::string_view text) = 0;
  // Lets pending window events run; called once per folder, and while the pass waits for copies.
  virtual void HandlePendingEvents() = 0;
  // True once the pass should end early (the session is ending); asked before each folder and
  // each file.
  virtual bool StopRequested() { return false; }
};

}  // namespace tv
