#include "backup/progress_throttle.h"

namespace tv {

bool ProgressThrottle::Due() {
  auto now = clock_();
  // A clock that went backwards must not hold the yields off until it catches up again.
  if (last_ && now >= *last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

}  // namespace tv
