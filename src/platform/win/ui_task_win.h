#pragma once
// Work done on another thread hands its results to the window thread as tasks: each one is posted
// to a message-only window of that thread and runs there when the message loop reaches it.
#include <windows.h>

#include <functional>

#include "platform/win/handles_win.h"

namespace tv::win {

class UiTasks {
 public:
  // Made on the window thread, which runs every task posted to it.
  UiTasks();
  // Tasks still queued are dropped without running.
  ~UiTasks();
  UiTasks(const UiTasks&) = delete;
  UiTasks& operator=(const UiTasks&) = delete;

  // What another thread keeps to post with: a copy stays harmless after the UiTasks is gone (its
  // tasks are then dropped).
  class Poster {
   public:
    explicit Poster(HWND window = nullptr) : window_(window) {}
    // From any thread: task runs on the window thread, after the messages already queued there.
    // False (the task dropped) when the message could not be posted.
    bool Post(std::function<void()> task) const;

   private:
    HWND window_;
  };

  Poster poster() const { return Poster(window_.get()); }
  bool Post(std::function<void()> task) const { return poster().Post(std::move(task)); }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  UniqueWindow window_;
};

}  // namespace tv::win
