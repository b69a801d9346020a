#include "platform/win/log_win.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdio>

#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv::win {

std::wstring LogFilePath() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return {};
  return std::wstring(folder) + L"\\Marrowick\\Tessvale\\Tessvale.log";
}

void AppendLogLine(std::string_view utf8Line) {
  std::wstring path = LogFilePath();
  if (path.empty()) return;
  std::wstring folder = path.substr(0, path.rfind(L'\\'));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay,
           now.wHour, now.wMinute, now.wSecond);
  std::string line = stamp + std::string(utf8Line) + "\r\n";
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace tv::win
