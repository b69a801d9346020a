#pragma once
// A request that a running backup pass end at its next file: made when the session ends or the
// monitor is told to exit, never withdrawn (the process is on its way out). The backup runner
// owns one; the window that learns of the end makes the request, from any thread.
#include <atomic>

namespace tv {

class PassStop {
 public:
  void Request() { requested_ = true; }
  bool Requested() const { return requested_; }

 private:
  std::atomic<bool> requested_{false};
};

}  // namespace tv
