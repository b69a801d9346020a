#include "backup/pass/progress_throttle.h"

namespace tv {

bool ProgressThrottle::Due() {
  auto now = clock_();
  // A clock that went backwards must not hold the yields off until it catches up again.
  if (last_ && now >= *last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

}  // namespace tv

namespace tv {

void PostedProgress::SetLabel(std::string_view text) {
  if (text == label_) return;
  label_ = text;
  changed_ = true;
}

void PostedProgress::HandlePendingEvents() {
  if (!changed_ || !throttle_.Due()) return;
  changed_ = false;
  post_(label_);
}

}  // namespace tv
