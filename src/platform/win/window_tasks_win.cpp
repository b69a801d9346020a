/*
 * Runs each job in order on one worker thread and hands its Finish back to the window's thread:
 * the worker queues it and posts the message, and RunFinished runs the queue there. One mutex
 * guards both queues and the stop flag.
 */
#include "platform/win/window_tasks_win.h"

namespace tv::win {

WindowTasks::WindowTasks(HWND window, UINT message)
    : window_(window), message_(message), worker_([this] { Work(); }) {}

WindowTasks::~WindowTasks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  queued_.notify_all();
  worker_.join();
}

void WindowTasks::Run(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  queued_.notify_all();
}

void WindowTasks::RunFinished() {
  for (;;) {
    Finish finish;
    {
      std::lock_guard lock(mutex_);
      if (finished_.empty()) return;
      finish = std::move(finished_.front());
      finished_.pop_front();
    }
    if (finish) finish();
  }
}

void WindowTasks::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Finish finish = job();
    std::lock_guard lock(mutex_);
    // If the destructor began while the job ran, its result is dropped and nothing is posted.
    if (stopping_) return;
    finished_.push_back(std::move(finish));
    PostMessageW(window_, message_, 0, 0);
  }
}

}  // namespace tv::win
