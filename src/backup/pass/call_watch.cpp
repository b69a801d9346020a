#include "backup/pass/call_watch.h"

namespace tv {

CallWatch::Mark::Mark(CallWatch& watch) : watch_(watch) {
  Clock::time_point now = watch.now_();
  std::lock_guard lock(watch.mutex_);
  started_ = watch.running_.insert(now);
}

CallWatch::Mark::~Mark() {
  std::lock_guard lock(watch_.mutex_);
  watch_.running_.erase(started_);
}

CallWatch::Clock::duration CallWatch::Longest() {
  Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  if (running_.empty()) return {};
  return std::max(now - *running_.begin(), Clock::duration::zero());
}

}  // namespace tv
