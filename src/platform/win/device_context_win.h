#pragma once
// Move-only owners for borrowed device contexts and the objects selected into them.
#include <windows.h>

#include <string_view>
#include <utility>

namespace tv::win {

// Owns a handle whose undoing needs a second value: the window a device context came from, the
// device context an object was selected into.
template <typename Context, typename Handle, auto Undo>
class ContextOwner {
 public:
  ContextOwner() = default;
  ContextOwner(Context context, Handle handle) : context_(context), handle_(handle) {}
  ~ContextOwner() { reset(); }
  ContextOwner(const ContextOwner&) = delete;
  ContextOwner& operator=(const ContextOwner&) = delete;
  ContextOwner(ContextOwner&& other) noexcept
      : context_(other.context_), handle_(std::exchange(other.handle_, Handle{})) {}
  ContextOwner& operator=(ContextOwner&& other) noexcept {
    reset();
    context_ = other.context_;
    handle_ = std::exchange(other.handle_, Handle{});
    return *this;
  }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle{}; }
  void reset() {
    if (handle_ != Handle{}) Undo(context_, std::exchange(handle_, Handle{}));
  }

 private:
  Context context_{};
  Handle handle_{};
};

inline void ReleaseWindowDC(HWND window, HDC dc) { ReleaseDC(window, dc); }
inline void SelectAgain(HDC dc, HGDIOBJ previous) { SelectObject(dc, previous); }

// GetDC / ReleaseDC: the device context of a window (of the screen for nullptr) while this lives.
class WindowDC : public ContextOwner<HWND, HDC, ReleaseWindowDC> {
 public:
  explicit WindowDC(HWND window) : ContextOwner(window, GetDC(window)) {}
};

// SelectObject, with the object it replaced selected again when this goes.
class SelectedObject : public ContextOwner<HDC, HGDIOBJ, SelectAgain> {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : ContextOwner(dc, Select(dc, object)) {}

 private:
  // The object it replaces; nothing to put back when nothing was selected.
  static HGDIOBJ Select(HDC dc, HGDIOBJ object) {
    HGDIOBJ previous = dc && object ? SelectObject(dc, object) : nullptr;
    return previous == HGDI_ERROR ? nullptr : previous;
  }
};

// A control's device context with the control's font selected: what its texts are measured with.
class ControlTextDC {
 public:
  explicit ControlTextDC(HWND control)
      : dc_(control),
        font_(dc_.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0))) {}

  HDC get() const { return dc_.get(); }
  // The width and height of one line of text in the control's font.
  SIZE Extent(std::wstring_view text) const {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc_.get(), text.data(), static_cast<int>(text.size()), &size);
    return size;
  }

 private:
  WindowDC dc_;
  SelectedObject font_;
};

}  // namespace tv::win
