#include "backup/file_system_win.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <vector>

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

// A fresh file beside the copy; the process id and a counter make a clash with another file
// unlikely, and CREATE_NEW makes one harmless.
win::UniqueFile CreateTemporaryFile(const std::wstring& folder, std::wstring& name) {
  static std::atomic<unsigned> counter = 0;  // copies run on several threads
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t leaf[48];
    swprintf(leaf, 48, L"~tv%lx-%x.tmp", GetCurrentProcessId(), ++counter);
    name = folder + leaf;
    win::UniqueFile file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return {};
}

// The whole content and the modification time of source, into target.
bool CopyContent(HANDLE source, HANDLE target) {
  thread_local std::vector<char> buffer(256 * 1024);  // one per copying thread
  for (;;) {
    DWORD read = 0, written = 0;
    if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
      return false;
    if (read == 0) break;
    if (!WriteFile(target, buffer.data(), read, &written, nullptr) || written != read) return false;
  }
  FILETIME modified;
  return GetFileTime(source, nullptr, nullptr, &modified) &&
         SetFileTime(target, nullptr, nullptr, &modified);
}

}  // namespace

std::vector<FolderEntry> WinFileSystem::List(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::wstring pattern = win::ExtendedPath(folder);
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return entries;
  do {
    if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
    DWORD a = data.dwFileAttributes;
    FolderEntry entry;
    entry.name = win::Narrow(data.cFileName);
    entry.isFolder = a & FILE_ATTRIBUTE_DIRECTORY;
    entry.hiddenOrSystem = a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    entry.isLink = a & FILE_ATTRIBUTE_REPARSE_POINT;
    entry.readOnly = a & FILE_ATTRIBUTE_READONLY;
    entry.modified = WholeSeconds(data.ftLastWriteTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find.get(), &data));
  return entries;
}

bool WinFileSystem::CreateFolder(const std::string& path) {
  std::wstring wide = win::ExtendedPath(path);
  return CreateDirectoryW(wide.c_str(), nullptr) || IsFolder(wide);
}

bool WinFileSystem::CopyFileAtomically(const std::string& source, const std::string& target) {
  std::wstring to = win::ExtendedPath(target);
  win::UniqueFile from(CreateFileW(win::ExtendedPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from) return false;  // locked or gone: a later pass takes it
  std::wstring temp;
  win::UniqueFile copy = CreateTemporaryFile(to.substr(0, to.rfind(L'\\') + 1), temp);
  if (!copy) return false;
  bool complete = CopyContent(from.get(), copy.get());
  copy.reset();
  // Only a complete copy replaces the previous one; a failed one leaves nothing behind.
  if (complete &&
      MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temp.c_str());
  return false;
}

}  // namespace tv
