/*
 * Turns a system error code into the system's message text as UTF-8, with trailing line breaks and
 * blanks removed.
 */
#include "platform/win/error_text_win.h"

#include <windows.h>

#include "platform/win/text_win.h"

namespace tv::win {

std::string SystemErrorText(uint32_t error) {
  wchar_t* message = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // The wide buffer is copied before it is freed.
  std::string text = message ? Narrow(message) : std::string();
  LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace tv::win
