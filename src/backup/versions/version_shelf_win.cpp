#include "backup/versions/version_shelf_win.h"

#include <windows.h>

#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

int64_t Ticks(const LARGE_INTEGER& time) { return static_cast<int64_t>(time.QuadPart); }

}  // namespace

// With each entry's change time, which tells when a version got its name; the plain listing
// where the file system cannot give it.
uint32_t WinVersionShelf::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  win::UniqueHandle handle(CreateFileW(win::ExtendedPath(folder).c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                       nullptr));
  if (!handle) return files_.List(folder, entries);
  std::vector<char> buffer(64 * 1024);
  std::vector<FolderEntry> listed;
  auto kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(handle.get(), kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        FolderEntry entry = EntryFrom(
            win::Narrow(name), info->FileAttributes,
            {Ticks(info->LastWriteTime), static_cast<uint64_t>(info->EndOfFile.QuadPart)});
        entry.changed = Ticks(info->ChangeTime);
        listed.push_back(std::move(entry));
      }
      if (!info->NextEntryOffset) break;
      at += info->NextEntryOffset;
    }
  }
  DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) return files_.List(folder, entries);
  entries.insert(entries.end(), listed.begin(), listed.end());
  return 0;
}

bool WinVersionShelf::Remove(const std::string& path) {
  std::wstring wide = win::ExtendedPath(path);
  if (DeleteFileW(wide.c_str())) return true;
  // A version kept from a read-only file is still the program's to remove.
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) &&
         DeleteFileW(wide.c_str());
}

bool WinVersionShelf::Space(const std::string& folder, uint64_t& freeBytes, uint64_t& driveSize) {
  ULARGE_INTEGER available, total;
  if (!GetDiskFreeSpaceExW(win::ExtendedPath(folder).c_str(), &available, &total, nullptr))
    return false;
  freeBytes = available.QuadPart;
  driveSize = total.QuadPart;
  return true;
}

std::optional<std::string> WinVersionShelf::ReadText(const std::string& path) {
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string text(4096, '\0');  // the record is a line or two
  DWORD read = 0;
  if (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr))
    return std::nullopt;
  text.resize(read);
  return text;
}

bool WinVersionShelf::WriteText(const std::string& path, const std::string& text) {
  std::wstring target = win::ExtendedPath(path), temp = target + L".new";
  {
    win::UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file ||
        !WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
      file.reset();
      DeleteFileW(temp.c_str());
      return false;
    }
  }
  return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void WinVersionShelf::RemoveAbandonedTemporary(const std::string& path,
                                               const TemporaryWriter& writer) {
  files_.RemoveAbandonedTemporary(path, writer);
}

int64_t SystemTicks() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) |
                              now.dwLowDateTime);
}

}  // namespace tv
