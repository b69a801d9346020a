#include "backup/file_system_win.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

#include "backup/backup_paths.h"
#include "backup/versions.h"
#include "common/text.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr size_t kMaxBlock = 256 * 1024;

int64_t Ticks(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart);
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

// An entry from what the system keeps of an item, in a listing or on its own.
FolderEntry EntryFrom(std::string name, DWORD attributes, const FILETIME& modified, DWORD sizeHigh,
                      DWORD sizeLow) {
  FolderEntry entry;
  entry.name = std::move(name);
  entry.isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  entry.hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
  entry.system = attributes & FILE_ATTRIBUTE_SYSTEM;
  entry.isLink = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  entry.readOnly = attributes & FILE_ATTRIBUTE_READONLY;
  entry.stamp = {Ticks(modified), Size(sizeHigh, sizeLow)};
  return entry;
}

FsResult Failure(DWORD error) { return {FsOutcome::Failed, error}; }

// A source that another program keeps locked is told apart from other failures.
FsResult SourceFailure(DWORD error) {
  bool locked = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  return {locked ? FsOutcome::SourceInUse : FsOutcome::Failed, error};
}

// A fresh file beside the copy, named after this process so that a later pass can tell whether
// its writer still runs; CREATE_NEW makes a clash with another file harmless. It is hidden until
// it is complete, which also tells it from a user's file of the same name, and opened for delete
// access too, so that it can be renamed through its own handle.
win::UniqueHandle CreateTemporaryFile(const std::wstring& folder, std::atomic<uint32_t>& serial,
                                      std::wstring& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = folder + win::Widen(TemporaryFileName(GetCurrentProcessId(), ++serial));
    win::UniqueHandle file(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return {};
}

// Gives a complete copy its source's modification time and plain attributes, in one call.
bool Finish(HANDLE copy, const FILETIME& modified) {
  FILE_BASIC_INFO info{};  // a time of 0 leaves that time as it is
  info.LastWriteTime.LowPart = modified.dwLowDateTime;
  info.LastWriteTime.HighPart = static_cast<LONG>(modified.dwHighDateTime);
  info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(copy, FileBasicInfo, &info, sizeof info);
}

// Renames an open file over target; the handle needs delete access.
bool RenameOpenFile(HANDLE file, const std::wstring& target) {
  // The rename takes the system's own form of the path: "\\?\C:\x" is "\??\C:\x".
  if (!target.starts_with(L"\\\\?\\")) return false;
  std::wstring name = L"\\??\\" + target.substr(4);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

// Puts the finished copy in target's place. Renaming it through its own handle saves opening it
// again (a lookup of the whole path); where the file system refuses that, it is closed and moved.
FsResult MoveOver(win::UniqueHandle copy, const std::wstring& temp, const std::wstring& target) {
  if (RenameOpenFile(copy.get(), target)) return {};
  copy.reset();
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Failure(GetLastError());
  return {};
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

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

// Gives the file at `from` a version name in folder: the first free one for its stamp. place
// makes the new name (a link, or a rename of a copy) and fails with a "name taken" error when it
// is.
template <typename Place>
FsResult PlaceVersion(const std::wstring& folder, std::string_view name, int64_t stamp,
                      std::wstring& placed, Place place) {
  for (unsigned counter = 1; counter < 10'000; ++counter) {
    placed = folder + L"\\" + win::Widen(VersionFileName(name, stamp, counter));
    if (place(placed)) return {};
    if (!NameTaken(GetLastError())) return Failure(GetLastError());
  }
  return Failure(ERROR_FILE_EXISTS);
}

// The name of a running program's executable, without its folder.
std::wstring ImageName(HANDLE process) {
  wchar_t path[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) return {};
  std::wstring_view full(path, size);
  return std::wstring(full.substr(full.find_last_of(L"\\/") + 1));
}

// False only when the writer has certainly ended: its process is gone, or its id now belongs to
// another program.
bool WriterMayBeRunning(uint32_t processId) {
  if (processId == GetCurrentProcessId()) return true;
  win::UniqueHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it is there
  if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return false;
  std::wstring writer = ImageName(process.get());
  win::UniqueHandle self(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
  std::wstring own = self ? ImageName(self.get()) : std::wstring();
  return writer.empty() || own.empty() || EqualsIgnoringCase(win::Narrow(writer), win::Narrow(own));
}

}  // namespace

uint32_t WinFileSystem::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  std::wstring pattern = win::ExtendedPath(folder);
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;  // an empty drive root
  }
  do {
    if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
    entries.push_back(EntryFrom(win::Narrow(data.cFileName), data.dwFileAttributes,
                                data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow));
  } while (FindNextFileW(find.get(), &data));
  DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

FsResult WinFileSystem::CreateFolder(const std::string& path) {
  std::wstring wide = win::ExtendedPath(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return {};
  DWORD error = GetLastError();
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Failure(error);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {FsOutcome::IsLink, 0};
  return {};
}

FsResult WinFileSystem::KeepAsVersion(const std::wstring& path, const std::string& versionFolder,
                                      std::wstring& kept) {
  kept.clear();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    return IsMissing(GetLastError()) ? FsResult{} : Failure(GetLastError());
  std::wstring folder = win::ExtendedPath(versionFolder);
  if (FsResult made = MakeFolders(folder); !made.ok()) return made;
  std::string name = win::Narrow(std::wstring_view(path).substr(path.rfind(L'\\') + 1));
  int64_t stamp = Ticks(data.ftLastWriteTime);
  // On one volume the version is a second name for the same file: nothing is copied, and the
  // rename that puts the new copy in place drops the first name, so the old copy has moved.
  FsResult linked = PlaceVersion(folder, name, stamp, kept, [&](const std::wstring& to) {
    return CreateHardLinkW(to.c_str(), path.c_str(), nullptr) != 0;
  });
  if (linked.ok()) return linked;
  // Elsewhere (another volume, or a file system without links) it is copied: completely, under a
  // temporary name, before it takes its version name.
  std::wstring temp =
      folder + L"\\" + win::Widen(TemporaryFileName(GetCurrentProcessId(), ++serial_));
  if (!CopyFileW(path.c_str(), temp.c_str(), TRUE)) {
    FsResult failed = SourceFailure(GetLastError());
    DeleteFileW(temp.c_str());
    return failed;
  }
  FsResult placed = PlaceVersion(folder, name, stamp, kept, [&](const std::wstring& to) {
    return MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (!placed.ok()) DeleteFileW(temp.c_str());
  return placed;
}

FsResult WinFileSystem::KeepAsVersion(const std::string& path, const std::string& versionFolder,
                                      std::string* kept) {
  std::wstring placed;
  FsResult result = KeepAsVersion(win::ExtendedPath(path), versionFolder, placed);
  if (kept) *kept = placed.empty() ? std::string() : WithoutExtendedPrefix(placed);
  return result;
}

FsResult WinFileSystem::CopyFileAtomically(const std::string& source, const std::string& target,
                                           const std::string& versionFolder) {
  std::wstring to = win::ExtendedPath(target);
  // Other programs may go on writing, renaming and deleting the source meanwhile: a copy must
  // never make a user's save fail. The stamps read before and after catch a change.
  win::UniqueHandle from(CreateFileW(win::ExtendedPath(source).c_str(), GENERIC_READ, kShareAll,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from) return SourceFailure(GetLastError());
  FileStamp before, after;
  FILETIME modified;
  if (!ReadStamp(from.get(), before, modified)) return SourceFailure(GetLastError());

  std::wstring temp;
  win::UniqueHandle copy = CreateTemporaryFile(to.substr(0, to.rfind(L'\\') + 1), serial_, temp);
  if (!copy) return Failure(GetLastError());
  // Each call has its own block, so copies can run on several threads at once.
  std::vector<char> block(static_cast<size_t>(std::clamp<uint64_t>(before.size, 4096, kMaxBlock)));
  FsResult result;
  for (;;) {
    DWORD read = 0, written = 0;
    if (!ReadFile(from.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) {
      result = SourceFailure(GetLastError());
      break;
    }
    if (read == 0) break;
    OnBlockRead(source);
    if (!WriteFile(copy.get(), block.data(), read, &written, nullptr)) {
      result = Failure(GetLastError());
      break;
    }
    if (written != read) {  // a short write that reports no error: the disk has no more room
      result = Failure(ERROR_DISK_FULL);
      break;
    }
  }
  FILETIME modifiedAfter;
  if (result.ok() && !ReadStamp(from.get(), after, modifiedAfter))
    result = SourceFailure(GetLastError());
  if (result.ok() && !(before == after)) result = {FsOutcome::SourceChanged, 0};
  if (result.ok()) OnCopyStep(CopyStep::Written);
  // The copy it replaces is kept before it is replaced: whenever this stops, the old copy or the
  // new one is under the file's name. The new one stays hidden meanwhile, so that a copy cut
  // short here is known for a leftover.
  std::wstring kept;
  if (result.ok() && !versionFolder.empty()) {
    result = KeepAsVersion(to, versionFolder, kept);
    if (result.outcome == FsOutcome::SourceInUse) result.outcome = FsOutcome::Failed;
    if (result.ok()) OnCopyStep(CopyStep::VersionKept);
  }
  // The copy carries the time of the version it holds, read before its content, and shows now.
  if (result.ok() && !Finish(copy.get(), modified)) result = Failure(GetLastError());
  // Only a complete copy of one version replaces the previous one; anything else leaves nothing.
  if (result.ok()) result = MoveOver(std::move(copy), temp, to);
  if (!result.ok()) {
    copy.reset();
    DeleteFileW(temp.c_str());
    // The previous copy is still in place, so a version of it would be a second one.
    if (!kept.empty()) DeleteFileW(kept.c_str());
    return result;
  }
  OnCopyStep(CopyStep::Placed);
  return result;
}

FolderIdentity WinFileSystem::Identify(const std::string& path) { return IdentifyFolder(path); }

FolderIdentity IdentifyFolder(const std::string& path) {
  FolderIdentity identity;
  // "D:" alone would open the volume, not its root folder.
  std::string folder = IsDriveRoot(path) ? NormalPath(path) + "\\" : path;
  win::UniqueHandle handle(CreateFileW(win::ExtendedPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                       kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle || !GetFileInformationByHandle(handle.get(), &info)) {
    identity.error = GetLastError();
    return identity;
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    identity.error = ERROR_DIRECTORY;
    return identity;
  }
  identity.found = true;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = Size(info.nFileIndexHigh, info.nFileIndexLow);
  identity.finalPath = FinalPath(handle.get());
  // Some network file systems cannot name a handle; the full path is the next best.
  if (identity.finalPath.empty())
    identity.finalPath = WithoutExtendedPrefix(win::ExtendedPath(folder));
  return identity;
}

std::optional<FolderEntry> ProbeItem(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(win::ExtendedPath(path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  std::string_view name = path;
  name = name.substr(name.find_last_of('\\') + 1);
  return EntryFrom(std::string(name), data.dwFileAttributes, data.ftLastWriteTime,
                   data.nFileSizeHigh, data.nFileSizeLow);
}

int64_t WinFileSystem::TimeResolution(const std::string& folder) {
  wchar_t volume[MAX_PATH * 2], fileSystem[MAX_PATH];
  if (!GetVolumePathNameW(win::ExtendedPath(folder).c_str(), volume, MAX_PATH * 2) ||
      !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH))
    return 2 * kTicksPerSecond;  // unknown: assume the coarsest, so sizes count too
  std::string name = FoldCase(win::Narrow(fileSystem));
  if (name == "ntfs" || name == "refs") return 1;
  if (name == "exfat") return kTicksPerSecond / 100;
  return 2 * kTicksPerSecond;  // FAT, FAT32 and file systems not known here
}

void WinFileSystem::RemoveAbandonedTemporary(const std::string& path, uint32_t writerProcessId) {
  if (!WriterMayBeRunning(writerProcessId)) DeleteFileW(win::ExtendedPath(path).c_str());
}

}  // namespace tv
