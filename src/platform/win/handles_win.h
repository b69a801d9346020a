#pragma once
// Move-only owners for Win32 handles.
#include <windows.h>

#include <shlobj.h>

#include <utility>

namespace tv::win {

template <typename Traits>
class Unique {
 public:
  using Handle = typename Traits::Handle;
  Unique() = default;
  explicit Unique(Handle h) : handle_(h) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : handle_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Unique() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return Traits::Valid(handle_); }
  Handle release() { return std::exchange(handle_, Traits::Invalid()); }
  void reset(Handle h = Traits::Invalid()) {
    if (Traits::Valid(handle_)) Traits::Close(handle_);
    handle_ = h;
  }
  Handle* put() {
    reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::Invalid();
};

// Handles that are invalid as INVALID_HANDLE_VALUE or as null: the functions that open a
// CloseHandle handle answer a failure with one or the other (CreateFileW the first, CreateMutexW,
// OpenProcess or CreateIoCompletionPort the second), so one owner takes both as "none".
template <typename H, auto CloseFunction>
struct InvalidOrNullTraits {
  using Handle = H;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Valid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Handle h) { CloseFunction(h); }
};
// Handles that are invalid as null.
template <typename H, auto CloseFunction>
struct NullableTraits {
  using Handle = H;
  static Handle Invalid() { return nullptr; }
  static bool Valid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { CloseFunction(h); }
};

// Any handle closed by CloseHandle: files, folders, mutexes, events, processes, threads, ports.
using UniqueHandle = Unique<InvalidOrNullTraits<HANDLE, CloseHandle>>;
using UniqueFind = Unique<InvalidOrNullTraits<HANDLE, FindClose>>;
using UniqueKey = Unique<NullableTraits<HKEY, RegCloseKey>>;
using UniquePidl = Unique<NullableTraits<LPITEMIDLIST, CoTaskMemFree>>;
using UniqueTaskText = Unique<NullableTraits<PWSTR, CoTaskMemFree>>;  // text the shell allocated
using UniqueIcon = Unique<NullableTraits<HICON, DestroyIcon>>;
using UniqueMenu = Unique<NullableTraits<HMENU, DestroyMenu>>;
// Bitmaps this code made or was handed (GetIconInfo's), deleted by DeleteObject.
using UniqueBitmap = Unique<NullableTraits<HBITMAP, DeleteObject>>;
// A window this code created and nobody else destroys (hidden owners, message-only windows).
using UniqueWindow = Unique<NullableTraits<HWND, DestroyWindow>>;

}  // namespace tv::win
