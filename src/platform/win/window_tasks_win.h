#pragma once
// Work for one window on a thread of its own. Each job runs there, one after another, and hands
// back what the window does with its result; that runs on the window's thread when the window
// calls RunFinished on the message given at construction.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tv::win {

class WindowTasks {
 public:
  // What a job leaves for the window to do with its result.
  using Finish = std::function<void()>;
  using Job = std::function<Finish()>;

  // Results are announced by posting `message` to window.
  WindowTasks(HWND window, UINT message);
  // Waits for the job that runs; queued jobs and unfinished results are dropped.
  ~WindowTasks();
  WindowTasks(const WindowTasks&) = delete;
  WindowTasks& operator=(const WindowTasks&) = delete;

  void Run(Job job);
  // On the window's thread, when the message arrives: does what the finished jobs left.
  void RunFinished();

 private:
  void Work();

  HWND window_;
  UINT message_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Job> jobs_;
  std::deque<Finish> finished_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tv::win
