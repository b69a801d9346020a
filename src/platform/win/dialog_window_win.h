#pragma once
// One object per dialog window: the object is handed in through lParam at creation
// (CreateDialogParamW or DialogBoxParamW with DialogProc), bound to the window, and receives
// every later message through its HandleMessage(message, wParam, lParam).
#include <windows.h>

namespace tv::win {

template <typename Derived>
class DialogWindow {
 public:
  HWND hwnd() const { return hwnd_; }

 protected:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      static_cast<DialogWindow*>(reinterpret_cast<Derived*>(lParam))->hwnd_ = dialog;
    }
    auto* self = reinterpret_cast<Derived*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self ? self->HandleMessage(message, wParam, lParam) : FALSE;
  }

  // For WM_NCDESTROY: no message reaches the object after this.
  void Unbind() {
    if (hwnd_) SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    hwnd_ = nullptr;
  }

  HWND hwnd_ = nullptr;
};

}  // namespace tv::win
