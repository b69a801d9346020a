/*
 * Runs queued copy jobs on worker threads that share one mutex-guarded queue, running count and
 * tally. Submit appends a job, and each worker takes the front one, runs it unlocked and records
 * its outcome. WaitUntilAtMost waits on the count of queued plus running jobs, and TakeTally hands
 * over what finished and resets it.
 */
#include "backup/pass/copy_pool.h"

#include <algorithm>
#include <utility>

#include "common/worker_threads.h"

namespace tv {

CopyPool::CopyPool(size_t threads) {
  StartWorkers(workers_, threads, [this] { Work(); });
}

CopyPool::~CopyPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  jobReady_.notify_all();
  for (auto& worker : workers_) worker.join();
}

size_t CopyPool::DefaultThreads() {
  // hardware_concurrency may report 0, which becomes 1; 8 processors give 4.
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}

void CopyPool::Submit(std::string source, Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(source), std::move(job)});
  }
  jobReady_.notify_one();
}

bool CopyPool::WaitUntilAtMost(size_t pending, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto done = [&] { return queue_.size() + running_ <= pending; };
  if (done()) return true;
  ++waiters_;
  // Keeps the largest count any waiter accepts. With waiters for 3 and 0, wakeAt_ is 3, so both
  // wake once 3 jobs remain, and the one waiting for 0 checks its condition and sleeps again.
  wakeAt_ = std::max(wakeAt_, pending);
  bool result = jobDone_.wait_for(lock, timeout, done);
  if (--waiters_ == 0) wakeAt_ = 0;
  return result;
}

size_t CopyPool::Pending() {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_;
}

size_t CopyPool::Cancel() {
  std::lock_guard lock(mutex_);
  size_t dropped = queue_.size();
  queue_.clear();
  // Dropping the queue can meet a waiter's count by itself, and with no job left to finish,
  // nothing else would wake that waiter.
  if (waiters_ && running_ <= wakeAt_) jobDone_.notify_all();
  return dropped;
}

CopyPool::Tally CopyPool::TakeTally() {
  std::lock_guard lock(mutex_);
  return std::exchange(tally_, {});
}

void CopyPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    jobReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to take
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    std::optional<PassFailure> failure;
    try {
      failure = next.job();
    } catch (...) {
      // Out of memory or the like: the file was not copied, and the report says so.
      failure = PassFailure{FailureKind::CopyFailed, next.source, 0};
    }
    next = {};  // the job's captures go before the lock is taken again
    lock.lock();
    --running_;
    if (failure)
      tally_.failures.push_back(std::move(*failure));
    else
      ++tally_.succeeded;
    // Same rule as in Cancel: wakes waiters only once the count meets the largest one any of them
    // accepts.
    if (waiters_ && queue_.size() + running_ <= wakeAt_) jobDone_.notify_all();
  }
}

}  // namespace tv
