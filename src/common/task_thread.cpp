/*
 * Runs queued tasks one at a time on a single worker thread, in queue order. Run appends a task
 * under the mutex and wakes the worker. The destructor sets stopping_, clears the queue and joins
 * the worker.
 */
#include "common/task_thread.h"

namespace tv {

TaskThread::TaskThread() : worker_([this] { Work(); }) {}

TaskThread::~TaskThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  queued_.notify_all();
  worker_.join();
}

void TaskThread::Run(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  queued_.notify_all();
}

void TaskThread::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs outside the lock, so Run can queue more tasks while it runs and is never held
    // up by it.
    task();
  }
}

}  // namespace tv
