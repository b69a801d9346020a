#include "platform/win/text_win.h"

#include <algorithm>
#include <vector>

namespace tv::win {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string ToAnsiCodePage(std::string_view utf8) {
  std::wstring wide = Widen(utf8);
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string GetText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::vector<wchar_t> buffer(length + 1);
  int got = GetWindowTextW(window, buffer.data(), length + 1);
  return Narrow(std::wstring_view(buffer.data(), got));
}

void SetText(HWND window, std::string_view utf8) { SetWindowTextW(window, Widen(utf8).c_str()); }

int ShowMessage(HWND owner, std::string_view text, std::string_view title, UINT flags) {
  return MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(), flags);
}

namespace {

// True when the system's own clean-up must run before the "\\?\" form: a relative path, a "." or
// ".." component, or a doubled separator. Names as a listing gives them are left as they are,
// because that clean-up also drops a name's trailing dots and blanks ("note." is not "note").
bool NeedsCleanUp(std::wstring_view path) {
  bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
  bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
  if (!drive && !unc) return true;
  size_t start = unc ? 2 : 3;
  while (start <= path.size()) {
    size_t end = std::min(path.find(L'\\', start), path.size());
    std::wstring_view part = path.substr(start, end - start);
    if ((part.empty() && end < path.size()) || part == L"." || part == L"..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::wstring ExtendedPath(std::string_view utf8Path) {
  std::wstring path = Widen(utf8Path);
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (NeedsCleanUp(path)) {
    // The "\\?\" form turns off the system's own clean-up of "." and "..", doubled separators
    // and trailing dots, so such a path is made full first.
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n > 0) {
      std::wstring full(n, L'\0');
      n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
      if (n > 0 && n < full.size()) path.assign(full.data(), n);
    }
  }
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 2 && path[1] == L':') return L"\\\\?\\" + path;
  return path;
}

}  // namespace tv::win
