#include "backup/medium/file_calls_win.h"

#include <vector>

#include "backup/copy_pulse.h"
#include "backup/medium/medium_times.h"
#include "backup/medium/writer_check_win.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv::file_calls {

int64_t Ticks(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart);
}

FILETIME FileTime(int64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32)};
}

uint64_t Size(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// Time and size of an open file. Two cheap queries: GetFileInformationByHandle also asks for the
// file's name, which costs Wine a path conversion per call.
bool ReadStamp(HANDLE file, FileStamp& stamp, FILETIME& modified) {
  LARGE_INTEGER size;
  if (!GetFileTime(file, nullptr, nullptr, &modified) || !GetFileSizeEx(file, &size)) return false;
  stamp = {Ticks(modified), static_cast<uint64_t>(size.QuadPart)};
  return true;
}

// "\\?\C:\x" -> "C:\x", "\\?\UNC\srv\share" -> "\\srv\share".
std::string WithoutExtendedPrefix(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + win::Narrow(path.substr(8));
  if (path.starts_with(L"\\\\?\\")) return win::Narrow(path.substr(4));
  return win::Narrow(path);
}

std::string FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= path.size()) {
    path.resize(n + 1);
    n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                  FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return WithoutExtendedPrefix(path);
}

FsResult Failure(DWORD error) { return {FsOutcome::Failed, error}; }

// A source that another program keeps locked is told apart from other failures.
FsResult SourceFailure(DWORD error) {
  bool locked = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  return {locked ? FsOutcome::SourceInUse : FsOutcome::Failed, error};
}

int64_t SecondsSince1970() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Ticks(now) / kTicksPerSecond - kSeconds1601To1970;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

std::optional<int64_t> TimeByName(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return Ticks(data.ftLastWriteTime);
}

// Sets the last write time, and the last access time to now: some drivers (FAT and exFAT through
// FUSE) keep no write time that comes without an access time.
BOOL SetWriteTime(HANDLE file, const FILETIME& modified) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return SetFileTime(file, nullptr, &now, &modified);
}

uint32_t SetTimeByName(const std::wstring& path, const FILETIME& modified) {
  win::UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file || !SetWriteTime(file.get(), modified)) return GetLastError();
  return 0;
}

uint32_t LastError(BOOL ok) { return ok ? 0 : GetLastError(); }

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Removes a file and sees that it went: through a FUSE mount (a share reached by Wine) the
// removal is done as the handle closes, and may be refused then without a word, while the file
// system still finishes the last close of that file.
Removal Remove(const std::wstring& path) {
  if (path.empty()) return Removal::Gone;
  DeleteFileW(path.c_str());
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Removal::StillThere;
  return IsMissing(GetLastError()) ? Removal::Gone : Removal::Unreachable;
}

bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

bool NameRefused(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;  // it holds it
  auto made = [](const std::wstring& name) {
    win::UniqueHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file || NameTaken(GetLastError());
  };
  if (made(path)) return false;
  return made(FolderOf(path) + win::Widen(TemporaryFileName(ThisWriter(), 0)));
}

// Makes a folder and the ones above it that are missing. A link or junction on the way is not
// followed: it could send the versions anywhere.
FsResult MakeFolders(const std::wstring& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
  DWORD error = GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) {
    size_t slash = folder.rfind(L'\\');
    if (slash == std::wstring::npos || slash < 7) return Failure(error);  // past "\\?\X:\"
    if (FsResult above = MakeFolders(folder.substr(0, slash)); !above.ok()) return above;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
    error = GetLastError();
  }
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Failure(error);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {FsOutcome::IsLink, 0};
  return {};
}

// The system's CopyFileEx tells its progress on Windows but not under Wine, so the copy is made
// here, block by block, as the pass's own copies are.
BOOL CopyFileMoving(const std::wstring& from, const std::wstring& to, bool failIfExists) {
  win::UniqueHandle in(CreateFileW(from.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!in || !GetFileInformationByHandle(in.get(), &info)) return FALSE;
  win::UniqueHandle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr,
                                    failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                    info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY, nullptr));
  if (!out) return FALSE;
  constexpr DWORD kBlock = 256 * 1024;
  std::vector<char> block(kBlock);
  DWORD error = 0;
  for (;;) {
    DWORD read = 0, written = 0;
    if (!ReadFile(in.get(), block.data(), kBlock, &read, nullptr)) {
      error = GetLastError();
      break;
    }
    if (read == 0) break;
    if (!WriteFile(out.get(), block.data(), read, &written, nullptr) || written != read) {
      error = written != read && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError();
      break;
    }
    if (!CopyMoved()) {
      error = ERROR_REQUEST_ABORTED;
      break;
    }
  }
  if (!error && !SetFileTime(out.get(), nullptr, nullptr, &info.ftLastWriteTime))
    error = GetLastError();
  out.reset();
  if (!error && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(to.c_str(), info.dwFileAttributes);
  if (!error) return TRUE;
  // Only what was made here goes; a file written over in place is the caller's to mark.
  if (failIfExists) DeleteFileW(to.c_str());
  SetLastError(error);
  return FALSE;
}

}  // namespace tv::file_calls
