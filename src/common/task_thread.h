#pragma once
// One thread of work for a window: tasks run there one after another, in the order given. A task
// hands its result back to the window's thread itself (by a posted task), so nothing here waits
// on the window.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tv {

class TaskThread {
 public:
  TaskThread();
  // Waits for the task that runs; the tasks still queued are dropped.
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  void Run(std::function<void()> task);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread worker_;  // last: it starts once the rest is there
};

}  // namespace tv
