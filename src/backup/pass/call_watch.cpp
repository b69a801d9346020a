/*
 * Keeps the start times of running calls in a multiset under one mutex, so Longest reads the
 * oldest as its first element. Each Mark owns one element through its iterator, removes it while
 * paused and replaces it on Refresh.
 */
#include "backup/pass/call_watch.h"

namespace tv {

CallWatch::Mark::Mark(CallWatch& watch) : watch_(watch) {
  Clock::time_point now = watch.now_();
  std::lock_guard lock(watch.mutex_);
  started_ = watch.running_.insert(now);
}

CallWatch::Mark::~Mark() {
  std::lock_guard lock(watch_.mutex_);
  // While paused, the element was already erased.
  if (paused_ == 0) watch_.running_.erase(started_);
}

void CallWatch::Mark::Refresh() {
  Clock::time_point now = watch_.now_();
  std::lock_guard lock(watch_.mutex_);
  if (paused_ > 0) return;
  watch_.running_.erase(started_);
  started_ = watch_.running_.insert(now);
}

void CallWatch::Mark::Pause() {
  std::lock_guard lock(watch_.mutex_);
  if (paused_++ == 0) watch_.running_.erase(started_);
}

void CallWatch::Mark::Resume() {
  Clock::time_point now = watch_.now_();
  std::lock_guard lock(watch_.mutex_);
  // Pauses nest: only the last Resume times the call again, from now.
  if (--paused_ == 0) started_ = watch_.running_.insert(now);
}

CallWatch::Clock::duration CallWatch::Longest() {
  Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  if (running_.empty()) return {};
  // An injected clock may read earlier than a start, so the result is clamped at zero.
  return std::max(now - *running_.begin(), Clock::duration::zero());
}

}  // namespace tv
