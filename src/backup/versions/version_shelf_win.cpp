#include "backup/versions/version_shelf_win.h"

#include <windows.h>

#include <ctime>
#include <mutex>

#include "backup/versions/version_record.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

// No versions record is this large (a line is some 60 bytes): a file that claims to be is not
// read into memory.
constexpr LONGLONG kLargestText = 64LL * 1024 * 1024;

}  // namespace

uint32_t WinVersionShelf::List(const std::string& folder, std::vector<FolderEntry>& entries) {
  return files_.List(folder, entries);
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
  win::UniqueHandle file(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kLargestText)
    return std::nullopt;
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < text.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), text.data() + done, static_cast<DWORD>(text.size() - done), &read,
                  nullptr))
      return std::nullopt;
    if (read == 0) break;  // shorter than it said: what is there
    done += read;
  }
  text.resize(done);
  return text;
}

bool WinVersionShelf::FolderThere(const std::string& path) {
  if (GetFileAttributesW(win::ExtendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

namespace {

bool WriteWhole(const std::wstring& path, DWORD disposition, const std::string& text) {
  win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && FlushFileBuffers(file.get());
}

}  // namespace

// As the pass marker is written: on a drive beside itself under a temporary copy's name (which
// the thinning removes when a killed process left it) and renamed over the last one; on a share,
// or where the rename is refused, in place. Each text written here ends in a line break, and its
// reader takes a text without one for a write cut short.
bool WinVersionShelf::WriteText(const std::string& path, const std::string& text) {
  std::wstring target = win::ExtendedPath(path);
  // What the earlier way of writing left where renames are refused.
  DeleteFileW((target + L".new").c_str());
  if (!path.starts_with("\\\\")) {
    std::wstring folder = target.substr(0, target.rfind(L'\\') + 1);
    std::wstring temp = folder + win::Widen(TemporaryFileName(ThisWriter(), 0));
    bool written = WriteWhole(temp, CREATE_NEW, text);
    if (written && Rename(temp, target)) return true;
    DeleteFileW(temp.c_str());
  }
  return WriteWhole(target, CREATE_ALWAYS, text);
}

bool WinVersionShelf::Rename(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void WinVersionShelf::RemoveAbandonedTemporary(const std::string& path,
                                               const TemporaryWriter& writer) {
  files_.RemoveAbandonedTemporary(path, writer);
}

bool AppendVersionRecord(const std::wstring& versionPath, int64_t replaced,
                         const std::optional<ContentHash>& content) {
  static std::mutex appending;  // the copy threads keep versions side by side
  size_t slash = versionPath.rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  std::wstring record = versionPath.substr(0, slash + 1) + win::Widen(kVersionRecordName);
  std::string line =
      VersionRecordLine(win::Narrow(versionPath.substr(slash + 1)), replaced, content);
  std::lock_guard lock(appending);
  win::UniqueHandle file(CreateFileW(record.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size)) return false;
  if (size.QuadPart > 0) {
    LARGE_INTEGER last{};
    last.QuadPart = size.QuadPart - 1;
    char end = '\n';
    DWORD read = 0;
    if (SetFilePointerEx(file.get(), last, nullptr, FILE_BEGIN) &&
        ReadFile(file.get(), &end, 1, &read, nullptr) && read == 1 && end != '\n')
      line.insert(line.begin(), '\n');
  }
  LARGE_INTEGER zero{};
  DWORD written = 0;
  return SetFilePointerEx(file.get(), zero, nullptr, FILE_END) &&
         WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

int64_t SystemTicks() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) |
                              now.dwLowDateTime);
}

}  // namespace tv
