#include <windows.h>

#include <vector>

#include "common/identity.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

std::wstring ModuleFileName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A result equal to the buffer size means the path was cut short, so the buffer doubles and
    // the call repeats; a 300-character path fails at 260 and fits at 520.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

ProgramIdentity ReadIdentity() {
  ProgramIdentity id;
  std::wstring file = ModuleFileName();
  size_t slash = file.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? L"" : file.substr(0, slash);
  std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
  // A bare "C:" would name the drive's current folder, not its root.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // a drive root keeps its "\"
  size_t dot = name.find_last_of(L'.');
  id.exeName = win::Narrow(dot == std::wstring::npos ? name : name.substr(0, dot));
  id.path = win::Narrow(folder);

  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<BYTE> data(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return id;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    id.major = HIWORD(fixed->dwFileVersionMS);
    id.minor = LOWORD(fixed->dwFileVersionMS);
    id.revision = LOWORD(fixed->dwFileVersionLS);
  }
  wchar_t* notice = nullptr;
  if (VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\LegalCopyright",
                     reinterpret_cast<void**>(&notice), &length) &&
      notice)
    id.legalNotice = win::Narrow(notice);
  return id;
}

}  // namespace tv
