#pragma once
// UTF-8 inside the program, UTF-16 at every Win32 call: conversions live here only.
#include <windows.h>

#include <string>
#include <string_view>

namespace tv::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// Text in the system's ANSI code page, for the few files that must stay in it.
std::string ToAnsiCodePage(std::string_view utf8);

// Window text as UTF-8.
std::string GetText(HWND window);
void SetText(HWND window, std::string_view utf8);

// MessageBoxW with UTF-8 texts; returns the button pressed.
int ShowMessage(HWND owner, std::string_view text, std::string_view title, UINT flags);

// "\\?\" form of an absolute path, so paths longer than MAX_PATH work; UNC paths get "\\?\UNC\".
std::wstring ExtendedPath(std::string_view utf8Path);

}  // namespace tv::win
