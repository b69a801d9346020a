#pragma once
// A few worker threads that run a pass's copies while the pass goes on walking. A job is any
// function that reports its own failure; the pool counts what finished and keeps every failure.
// Every job it accepted runs, unless Cancel or the destructor drops it before it has started (a
// pass being stopped): a job that has started always finishes.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backup/pass/pass_report.h"

namespace tv {

class CopyPool {
 public:
  // One copy: nothing on success, else the failure to report.
  using Job = std::function<std::optional<PassFailure>()>;

  struct Tally {
    int succeeded = 0;
    std::vector<PassFailure> failures;  // in the order the jobs finished
  };

  // Starts the threads; fewer where the system refuses some, and std::system_error when it
  // refuses every one.
  explicit CopyPool(size_t threads);
  // Waits for the jobs already running; jobs still queued are dropped (see Cancel).
  ~CopyPool();
  CopyPool(const CopyPool&) = delete;
  CopyPool& operator=(const CopyPool&) = delete;

  // Threads for this machine: one per processor, at least 1, at most 4 (copies of small files
  // under Wine are bound by the file system, not the processor).
  static size_t DefaultThreads();

  // Queues a job; never blocks. source names the job in the failure counted when it throws.
  void Submit(std::string source, Job job);
  // Waits at most timeout until no more than `pending` jobs are queued or running; true if so.
  bool WaitUntilAtMost(size_t pending, std::chrono::milliseconds timeout);
  // Jobs queued or running.
  size_t Pending();
  // Drops the queued jobs that have not started and returns how many; running ones finish.
  size_t Cancel();
  // What finished since the last call.
  Tally TakeTally();
  size_t threads() const { return workers_.size(); }

 private:
  struct Queued {
    std::string source;
    Job job;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable jobReady_, jobDone_;
  std::deque<Queued> queue_;
  size_t running_ = 0;
  // Waiters are woken only once the jobs left can satisfy one of them: under Wine every wake-up
  // is a trip to the server, and a wake-up per finished copy would cost as much as the copy.
  size_t waiters_ = 0;
  size_t wakeAt_ = 0;  // the largest count a waiter waits for
  bool stopping_ = false;
  Tally tally_;
  std::vector<std::thread> workers_;
};

}  // namespace tv
