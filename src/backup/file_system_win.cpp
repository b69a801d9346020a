#include "backup/file_system_win.h"

#include <windows.h>

#include <cwchar>

#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

int64_t WholeSeconds(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart / 10'000'000);
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A name in target's folder that no file has yet is found by CopyFileExW failing on existing
// names; the process id and a counter make a clash unlikely in the first place.
std::wstring TemporaryName(const std::wstring& folder, int attempt) {
  static unsigned counter = 0;
  wchar_t name[48];
  swprintf(name, 48, L"~tv%lx-%x-%d.tmp", GetCurrentProcessId(), ++counter, attempt);
  return folder + name;
}

bool CopyToNewFile(const std::wstring& from, const std::wstring& folder, std::wstring& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = TemporaryName(folder, attempt);
    if (CopyFileExW(from.c_str(), temp.c_str(), nullptr, nullptr, nullptr,
                    COPY_FILE_FAIL_IF_EXISTS))
      return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    DeleteFileW(temp.c_str());  // ours: the name was free, so a part-written copy is ours
    return false;
  }
  return false;
}

}  // namespace

std::vector<FolderEntry> WinFileSystem::List(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::wstring pattern = win::ExtendedPath(folder);
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                        FindExSearchNameMatch, nullptr,
                                        FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return entries;
  do {
    if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
    DWORD a = data.dwFileAttributes;
    entries.push_back({win::Narrow(data.cFileName), (a & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0,
                       (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0, WholeSeconds(data.ftLastWriteTime)});
  } while (FindNextFileW(find.get(), &data));
  return entries;
}

bool WinFileSystem::CreateFolder(const std::string& path) {
  std::wstring wide = win::ExtendedPath(path);
  return CreateDirectoryW(wide.c_str(), nullptr) || IsFolder(wide);
}

bool WinFileSystem::CopyFileAtomically(const std::string& source, const std::string& target) {
  std::wstring from = win::ExtendedPath(source), to = win::ExtendedPath(target);
  std::wstring folder = to.substr(0, to.rfind(L'\\') + 1);
  // Someone made this copy read-only: keep it, as Windows' own replace would (Wine would not).
  DWORD existing = GetFileAttributesW(to.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY)) return false;
  std::wstring temp;
  if (!CopyToNewFile(from, folder, temp)) return false;
  // A read-only copy could never be replaced by a later pass.
  DWORD attributes = GetFileAttributesW(temp.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(temp.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temp.c_str());
  return false;
}

}  // namespace tv
