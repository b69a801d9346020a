#pragma once
// Keeps backup passes from nesting: a request made while a pass runs (from a timer, a tray command
// or a change notification handled during one of its yields) only marks one more pass.
#include <functional>

namespace tv {

class PassGate {
 public:
  // Runs pass, then once more for as long as requests came in meanwhile; inside a running pass it
  // returns at once. Any number of requests during one pass give one more pass.
  void Run(const std::function<void()>& pass);
  bool running() const { return running_; }

 private:
  bool running_ = false;
  bool again_ = false;
};

}  // namespace tv
