#include "backup/pass_gate.h"

namespace tv {

void PassGate::Run(const std::function<void()>& pass) {
  if (running_) {
    again_ = true;
    return;
  }
  running_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  do {
    again_ = false;
    pass();
  } while (again_);
}

}  // namespace tv
