#include "platform/win/text_win.h"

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
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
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

std::wstring ExtendedPath(std::string_view utf8Path) {
  std::wstring path = Widen(utf8Path);
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  // Doubled separators (a drive root joined with "\") are harmless normally but not in "\\?\" form.
  std::wstring clean;
  clean.reserve(path.size());
  for (auto c : path)
    if (!(c == L'\\' && !clean.empty() && clean.back() == L'\\')) clean.push_back(c);
  if (clean.size() >= 2 && clean[1] == L':') return L"\\\\?\\" + clean;
  return clean;
}

}  // namespace tv::win
