#include "common/task_thread.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace tv {
namespace {

TEST(TaskThread, RunsTasksInOrderOffTheCallersThread) {
  std::string order;
  std::promise<std::thread::id> ran;
  {
    TaskThread thread;
    for (char c : std::string("abc")) thread.Run([&order, c] { order += c; });
    thread.Run([&ran] { ran.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
  }
  EXPECT_EQ(order, "abc");
}

// The window goes while a task runs: its end waits for that task.
TEST(TaskThread, EndingWaitsForTheRunningTask) {
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> ranFirst = false;
  std::thread ender;
  {
    TaskThread thread;
    thread.Run([&] {
      started.set_value();
      released.wait();
      ranFirst = true;
    });
    started.get_future().wait();
    // Released from elsewhere, likely while the destructor waits.
    ender = std::thread([&release] { release.set_value(); });
  }
  ender.join();
  EXPECT_TRUE(ranFirst);
}

}  // namespace
}  // namespace tv
