#pragma once
// Move-only owners for borrowed device contexts and the objects selected into them.
#include <windows.h>

#include <string_view>
#include <utility>

namespace tv::win {

// GetDC / ReleaseDC: the device context of a window (of the screen for nullptr) while this lives.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() { Release(); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  WindowDC(WindowDC&& other) noexcept
      : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
  WindowDC& operator=(WindowDC&& other) noexcept {
    Release();
    window_ = other.window_;
    dc_ = std::exchange(other.dc_, nullptr);
    return *this;
  }

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  void Release() {
    if (dc_) ReleaseDC(window_, std::exchange(dc_, nullptr));
  }
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// SelectObject, with the object it replaced selected again when this goes.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object)
      : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {
    if (previous_ == HGDI_ERROR) previous_ = nullptr;
  }
  ~SelectedObject() { Restore(); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  SelectedObject(SelectedObject&& other) noexcept
      : dc_(other.dc_), previous_(std::exchange(other.previous_, nullptr)) {}
  SelectedObject& operator=(SelectedObject&& other) noexcept {
    Restore();
    dc_ = other.dc_;
    previous_ = std::exchange(other.previous_, nullptr);
    return *this;
  }

 private:
  void Restore() {
    if (previous_) SelectObject(dc_, std::exchange(previous_, nullptr));
  }
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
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
