/*
 * Runs closures on the thread that made UiTasks. Each closure is heap-allocated and its pointer is
 * posted in a private message to a message-only window. The window procedure then takes ownership,
 * runs the closure and deletes it.
 */
#include "platform/win/ui_task_win.h"

#include <memory>

namespace tv::win {

namespace {

constexpr wchar_t kClass[] = L"TessvaleUiTasks";
constexpr UINT kRunTask = WM_APP + 0x50;

using Task = std::function<void()>;

}  // namespace

UiTasks::UiTasks() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);  // fails harmlessly when already registered
  window_.reset(
      CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr));
}

UiTasks::~UiTasks() {
  if (!window_) return;
  MSG msg;
  // Only this window's task messages are removed, so other queued messages stay; each pending
  // closure is freed without running.
  while (PeekMessageW(&msg, window_.get(), kRunTask, kRunTask, PM_REMOVE))
    delete reinterpret_cast<Task*>(msg.lParam);
}

bool UiTasks::Poster::Post(std::function<void()> task) const {
  auto held = std::make_unique<Task>(std::move(task));
  if (!window_ || !PostMessageW(window_, kRunTask, 0, reinterpret_cast<LPARAM>(held.get())))
    return false;
  held.release();  // the window's procedure owns it now
  return true;
}

LRESULT CALLBACK UiTasks::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunTask) return DefWindowProcW(window, message, wParam, lParam);
  // The unique_ptr frees the closure once it has run.
  std::unique_ptr<Task> task(reinterpret_cast<Task*>(lParam));
  (*task)();
  return 0;
}

}  // namespace tv::win
