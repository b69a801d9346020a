#pragma once
// A message-only window that runs a task each time its posted message is handled: the way timers,
// tray commands and notifications reach the program in the middle of a pass.
#include <windows.h>

#include <functional>
#include <utility>

namespace tv::testing {

class PostedTask {
 public:
  explicit PostedTask(std::function<void()> task = {}) : task_(std::move(task)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TvPostedTask";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowW(L"TvPostedTask", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                          nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~PostedTask() { DestroyWindow(hwnd_); }
  PostedTask(const PostedTask&) = delete;
  PostedTask& operator=(const PostedTask&) = delete;

  void Post() { PostMessageW(hwnd_, WM_APP, 0, 0); }
  int runs = 0;  // posted messages handled

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PostedTask*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_APP && self) {
      ++self->runs;
      if (self->task_) self->task_();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  std::function<void()> task_;
  HWND hwnd_;
};

}  // namespace tv::testing
