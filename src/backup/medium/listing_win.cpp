// Listing folders, making them, and telling what a folder or an item is.
#include <windows.h>

#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

using namespace file_calls;

// Entries are appended to the vector, so anything already in it stays. FindExInfoBasic skips the
// short 8.3 names, and the large fetch reads the folder in fewer round trips.
uint32_t WinFileSystem::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  std::wstring pattern = win::ExtendedPath(folder);
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find) {
    DWORD error = GetLastError();
    // A search that matches nothing at all gives an empty listing, not an error.
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;  // an empty drive root
  }
  do {
    if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
    entries.push_back(
        EntryFrom(win::Narrow(data.cFileName), data.dwFileAttributes,
                  {Ticks(data.ftLastWriteTime), Size(data.nFileSizeHigh, data.nFileSizeLow)}));
  } while (FindNextFileW(find.get(), &data));
  // The loop ends when FindNextFileW fails. Only ERROR_NO_MORE_FILES means the listing is
  // complete; any other code is returned, and the entries read so far stay appended.
  DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

// A folder already there counts as success, so making the same folder twice passes. A file under
// the name fails with CreateDirectoryW's own error. A link or junction there is reported as
// IsLink.
FsResult WinFileSystem::CreateFolder(const std::string& path) {
  std::wstring wide = win::ExtendedPath(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return {};
  DWORD error = GetLastError();
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The name itself is tested only when nothing is there, so a medium that cannot hold the name
    // is told apart from other failures.
    if (attributes == INVALID_FILE_ATTRIBUTES && NameRefused(wide))
      return {FsOutcome::NameNotHeld, 0};
    return Failure(error);
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {FsOutcome::IsLink, 0};
  return {};
}

FolderEntry EntryFrom(std::string name, uint32_t attributes, FileStamp stamp) {
  FolderEntry entry;
  entry.name = std::move(name);
  entry.isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  entry.hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
  entry.system = attributes & FILE_ATTRIBUTE_SYSTEM;
  entry.isLink = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  entry.readOnly = attributes & FILE_ATTRIBUTE_READONLY;
  entry.stamp = stamp;
  return entry;
}

FolderIdentity WinFileSystem::Identify(const std::string& path) { return IdentifyFolder(path); }

FolderIdentity IdentifyFolder(const std::string& path) {
  FolderIdentity identity;
  // "D:" alone would open the volume, not its root folder.
  std::string folder = IsDriveRoot(path) ? NormalPath(path) + "\\" : path;
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. Only attributes are asked for,
  // and all sharing is allowed.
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
  identity.isFolder = true;
  identity.volume = info.dwVolumeSerialNumber;
  // The volume serial and file index together tell whether two paths reach the same folder.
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
  // With no backslash, find_last_of gives npos, and adding 1 makes it 0, so the whole path is used
  // as the name.
  name = name.substr(name.find_last_of('\\') + 1);
  return EntryFrom(std::string(name), data.dwFileAttributes,
                   {Ticks(data.ftLastWriteTime), Size(data.nFileSizeHigh, data.nFileSizeLow)});
}

}  // namespace tv
