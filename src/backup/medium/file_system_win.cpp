#include "backup/medium/file_system_win.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <vector>

#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr size_t kMaxBlock = 256 * 1024;
constexpr uint64_t kFatLargestFile = 0xFFFFFFFFull;  // FAT32 holds files up to 4 GB, less a byte
constexpr int64_t kUnixEpoch = 11'644'473'600LL;     // 1970 in seconds since 1601
// How long after a copy written in place its time is checked again: by then its close has
// reached the server, which applies a write time of its own then.
constexpr ULONGLONG kSettleMs = 2500;
// How often a file that would not go is tried again, kSettleMs apart.
constexpr int kRemoveTries = 8;
// The longest the end of a pass waits for that: a medium gone meanwhile answers nothing, and
// what is left is the next pass's to remove.
constexpr ULONGLONG kFinishBoundMs = 20'000;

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

}  // namespace

// Another computer sharing the backup folder has another number (so has each Wine prefix, though
// they share the host's name).
uint32_t ThisMachineNumber() {
  wchar_t text[256] = L"";
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
    DWORD size = sizeof text - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      text[0] = 0;
    RegCloseKey(key);
  }
  DWORD length = ARRAYSIZE(text);
  if (!text[0] && !GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, text, &length))
    text[0] = 0;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const wchar_t* c = text; *c; ++c) hash = (hash ^ static_cast<uint32_t>(*c)) * 16777619u;
  return hash ? hash : 1;  // 0 marks names of the older form
}

namespace {

int64_t SecondsSince1970() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Ticks(now) / kTicksPerSecond - kUnixEpoch;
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

// A copy written over its target in place is not atomic. A note beside it names the target until
// the write is done, so that a write cut short (the process killed, the share gone) is found by a
// later pass and the copy made again: its time, set by the server when the write ended, would
// otherwise pass it for complete. The note has a temporary copy's name, so everything that
// leaves those alone leaves it alone too.
constexpr std::string_view kInPlaceNote = "Tessvale: a copy is written in place over\n";
// Older than any source, so a copy marked with it is copied again: 2 January 1980, the oldest
// day every medium holds in any time zone.
constexpr int64_t kCutShortTicks = 138'427LL * 86'400 * kTicksPerSecond;

bool WriteInPlaceNote(const std::wstring& note, const std::wstring& target) {
  std::string text(kInPlaceNote);
  text += win::Narrow(std::wstring_view(target).substr(target.rfind(L'\\') + 1));
  win::UniqueHandle file(CreateFileW(note.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && FlushFileBuffers(file.get());
}

// The target's name a note gives; none for a temporary copy.
std::optional<std::string> ReadInPlaceNote(const std::wstring& path) {
  win::UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  char buffer[1024];
  DWORD read = 0;
  if (!file || !ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
  std::string_view text(buffer, read);
  if (!text.starts_with(kInPlaceNote)) return std::nullopt;
  std::string_view name = text.substr(kInPlaceNote.size());
  if (name.empty() || name.find_first_of("\\/") != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

// Whether the medium takes a file of this name at all, tried where a copy could not be put
// under it: a name it refuses is told as such, not as a general failure.
bool NameRefused(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;  // it holds it
  win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (file) return false;
  DWORD error = GetLastError();
  return error != ERROR_FILE_EXISTS && error != ERROR_DISK_FULL && error != ERROR_PATH_NOT_FOUND;
}

uint32_t LastError(BOOL ok) { return ok ? 0 : GetLastError(); }

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Removes a file and sees that it went: through a FUSE mount (a share reached by Wine) the
// removal is done as the handle closes, and may be refused then without a word, while the file
// system still finishes the last close of that file.
enum class Removal { Gone, StillThere, Unreachable };
Removal Remove(const std::wstring& path) {
  if (path.empty()) return Removal::Gone;
  DeleteFileW(path.c_str());
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Removal::StillThere;
  return IsMissing(GetLastError()) ? Removal::Gone : Removal::Unreachable;
}

// The Win32 calls behind each step of putting a finished temporary copy in place.
class Placing : public CopyPlacement {
 public:
  Placing(win::UniqueHandle& copy, const std::wstring& temp, const std::wstring& target,
          const FILETIME& modified, const MediumTimes& medium, std::wstring aside,
          std::function<uint32_t()> keepReplaced, std::function<void(bool)> noteInPlace)
      : copy_(copy),
        temp_(temp),
        target_(target),
        modified_(modified),
        medium_(medium),
        aside_(std::move(aside)),
        keepReplaced_(std::move(keepReplaced)),
        noteInPlace_(std::move(noteInPlace)) {}

  uint32_t SetTimeAndAttributes() override { return SetBasicInfo(true); }
  uint32_t SetTime() override { return LastError(SetWriteTime(copy_.get(), modified_)); }
  uint32_t SetAttributes() override { return SetBasicInfo(false); }
  uint32_t KeepReplaced() override { return keepReplaced_(); }
  uint32_t RenameOpen() override;
  void Close() override { copy_.reset(); }
  uint32_t RenameOverTarget() override {
    return LastError(MoveFileExW(temp_.c_str(), target_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }
  uint32_t MoveTargetAside() override {
    return LastError(MoveFileExW(target_.c_str(), aside_.c_str(), MOVEFILE_WRITE_THROUGH));
  }
  uint32_t RenameIntoTarget() override {
    return LastError(MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH));
  }
  void DropMovedAside() override {
    SetFileAttributesW(aside_.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only old copy too
    DeleteFileW(aside_.c_str());
  }
  void PutBackMovedAside() override { MoveFileExW(aside_.c_str(), target_.c_str(), 0); }
  uint32_t WriteInPlace() override {
    // The note goes where the aside name would have: that name is free, and beside the target.
    if (!WriteInPlaceNote(aside_, target_)) return GetLastError();
    noteInPlace_(true);
    if (!CopyFileW(temp_.c_str(), target_.c_str(), FALSE)) {
      DWORD error = GetLastError();
      // What is under the name may be part of the new copy: it must not pass for complete. Where
      // it cannot be marked now (the share went away), the note stays for a later pass.
      // Nothing there (a name the medium cannot hold) was not written over.
      uint32_t marked = SetTimeByName(target_, FileTime(kCutShortTicks));
      if ((marked == 0 || IsMissing(marked)) && Remove(aside_) == Removal::Gone)
        noteInPlace_(false);
      return error;
    }
    // The note stays until the copy's time is seen to be right: the server sets a time of its
    // own when the close reaches it, and a copy left with that time would pass for newer than
    // later edits of its source.
    DeleteFileW(temp_.c_str());
    return 0;
  }
  uint32_t SetAttributesOfTarget() override {
    return LastError(SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_NORMAL));
  }
  bool TargetTimeIsRight() override {
    if (!medium_.keepsTimes) return true;  // nothing to set right
    auto kept = TimeByName(target_);
    return kept && std::llabs(*kept - Ticks(modified_)) < medium_.resolution;
  }
  uint32_t SetTimeOfTarget() override { return SetTimeByName(target_, modified_); }

 private:
  uint32_t SetBasicInfo(bool withTime) {
    FILE_BASIC_INFO info{};  // a time of 0 leaves that time as it is
    if (withTime) {
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      info.LastWriteTime.QuadPart = Ticks(modified_);
      info.LastAccessTime.QuadPart = Ticks(now);
    }
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return LastError(SetFileInformationByHandle(copy_.get(), FileBasicInfo, &info, sizeof info));
  }

  win::UniqueHandle& copy_;
  const std::wstring& temp_;
  const std::wstring& target_;
  FILETIME modified_;
  const MediumTimes& medium_;
  std::wstring aside_;
  std::function<uint32_t()> keepReplaced_;
  std::function<void(bool)> noteInPlace_;  // the note is there (true) or gone (false)
};

// Renames the open copy over target; the handle needs delete access.
uint32_t Placing::RenameOpen() {
  // The rename takes the system's own form of the path: "\\?\C:\x" is "\??\C:\x".
  if (!target_.starts_with(L"\\\\?\\")) return ERROR_INVALID_NAME;
  std::wstring name = L"\\??\\" + target_.substr(4);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  return LastError(SetFileInformationByHandle(copy_.get(), FileRenameInfo, info,
                                              static_cast<DWORD>(buffer.size())));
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

// Seconds since 1970 when a process started; 0 when that cannot be told.
int64_t StartedAt(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return Ticks(created) / kTicksPerSecond - kUnixEpoch;
}

// False only when the writer has certainly ended: its process is gone, or its id now belongs to
// another program or to a process started after the name was made (Wine hands ids out again
// at once).
bool WriterMayBeRunning(const TemporaryWriter& writer) {
  win::UniqueHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, writer.process));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it is there
  if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return false;
  int64_t started = StartedAt(process.get());
  if (writer.named != 0 && started != 0 && started > writer.named + 1) return false;
  if (writer.process == GetCurrentProcessId()) return true;
  std::wstring name = ImageName(process.get());
  win::UniqueHandle self(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
  std::wstring own = self ? ImageName(self.get()) : std::wstring();
  return name.empty() || own.empty() || EqualsIgnoringCase(win::Narrow(name), win::Narrow(own));
}

}  // namespace

WinFileSystem::WinFileSystem() : machine_(ThisMachineNumber()) {}

std::wstring WinFileSystem::TemporaryName(const std::wstring& folder) {
  return folder + win::Widen(TemporaryFileName(
                      {machine_, static_cast<uint32_t>(GetCurrentProcessId()), SecondsSince1970()},
                      ++serial_));
}

// A fresh file beside the copy; CREATE_NEW makes a clash with another file harmless. It is hidden
// while it is written where the medium allows, and opened for delete access too, so that it can
// be renamed through its own handle.
win::UniqueHandle WinFileSystem::CreateTemporaryFile(const std::wstring& folder,
                                                     std::wstring& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = TemporaryName(folder);
    auto create = [&](DWORD attributes) {
      return win::UniqueHandle(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                           CREATE_NEW, attributes | FILE_FLAG_SEQUENTIAL_SCAN,
                                           nullptr));
    };
    bool hide = ways_.MayTry(MediumWays::kHiddenWhileWriting);
    win::UniqueHandle file = create(hide ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL);
    if (!file && hide && GetLastError() != ERROR_FILE_EXISTS) {
      file = create(FILE_ATTRIBUTE_NORMAL);
      if (file) ways_.Refuse(MediumWays::kHiddenWhileWriting);
    }
    if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return {};
}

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
    entries.push_back(
        EntryFrom(win::Narrow(data.cFileName), data.dwFileAttributes,
                  {Ticks(data.ftLastWriteTime), Size(data.nFileSizeHigh, data.nFileSizeLow)}));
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
  // Where no file can be renamed (a share under Wine), straight to its version name.
  if (!ways_.MayTry(MediumWays::kRenameFiles))
    return PlaceVersion(folder, name, stamp, kept, [&](const std::wstring& to) {
      return CopyFileW(path.c_str(), to.c_str(), TRUE) != 0;
    });
  std::wstring temp = TemporaryName(folder + L"\\");
  if (!CopyFileW(path.c_str(), temp.c_str(), TRUE)) {
    FsResult failed = SourceFailure(GetLastError());
    DeleteFileW(temp.c_str());
    return failed;
  }
  FsResult placed = PlaceVersion(folder, name, stamp, kept, [&](const std::wstring& to) {
    if (MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    if (NameTaken(GetLastError())) return false;
    // A medium that renames no file: the complete copy is copied once more.
    return CopyFileW(temp.c_str(), to.c_str(), TRUE) != 0;
  });
  DeleteFileW(temp.c_str());  // nothing there once it has moved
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
  // Told at once, not after filling the drive up to the limit.
  if (medium_.fat && before.size > kFatLargestFile) return {FsOutcome::TooLarge, 0};

  std::wstring temp;
  win::UniqueHandle copy = CreateTemporaryFile(FolderOf(to), temp);
  if (!copy) return Failure(GetLastError());
  // Each call has its own block, so copies can run on several threads at once.
  std::vector<char> block(static_cast<size_t>(std::clamp<uint64_t>(before.size, 4096, kMaxBlock)));
  FsResult result;
  uint64_t total = 0;
  for (;;) {
    DWORD read = 0, written = 0;
    if (!ReadFile(from.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) {
      result = SourceFailure(GetLastError());
      break;
    }
    if (read == 0) break;
    OnBlockRead(source);
    bool wrote = WriteFile(copy.get(), block.data(), read, &written, nullptr);
    if (!wrote || written != read) {
      // Refused at the 4 GB mark: a medium whose name did not give it away (Wine calls FAT NTFS).
      if (total + read > kFatLargestFile && total <= kFatLargestFile)
        result = {FsOutcome::TooLarge, wrote ? 0 : static_cast<uint32_t>(GetLastError())};
      else  // a short write that reports no error: the disk has no more room
        result = Failure(wrote ? ERROR_DISK_FULL : GetLastError());
      break;
    }
    total += read;
  }
  FILETIME modifiedAfter;
  if (result.ok() && !ReadStamp(from.get(), after, modifiedAfter))
    result = SourceFailure(GetLastError());
  if (result.ok() && !(before == after)) result = {FsOutcome::SourceChanged, 0};
  // Only a complete copy of one version replaces the previous one, with the time of the version
  // it holds, read before its content; anything else leaves nothing. The copy it replaces is
  // kept as a version before it is replaced: whenever this stops, the old copy or the new one is
  // under the file's name.
  std::wstring kept;
  bool inPlace = false;  // the target was written over: what is there may be part of this copy
  if (result.ok()) {
    const std::wstring placingNote = TemporaryName(FolderOf(to));
    Placing placing(
        copy, temp, to, modified, medium_, placingNote,
        [&]() -> uint32_t {
          OnCopyStep(CopyStep::Written);
          if (versionFolder.empty()) return 0;
          result = KeepAsVersion(to, versionFolder, kept);
          if (!result.ok()) return result.error ? result.error : ERROR_ACCESS_DENIED;
          OnCopyStep(CopyStep::VersionKept);
          return 0;
        },
        [&](bool noted) {
          inPlace = true;
          std::lock_guard lock(notesMutex_);
          if (noted)
            notesInProgress_.insert(placingNote);
          else
            notesInProgress_.erase(placingNote);
        });
    uint32_t error = PlaceCopy(placing, ways_).error;
    if (error && result.ok())
      result = NameRefused(to) ? FsResult{FsOutcome::NameNotHeld, error} : Failure(error);
    if (result.outcome == FsOutcome::SourceInUse) result.outcome = FsOutcome::Failed;
    if (result.ok() && !ways_.MayTry(MediumWays::kRenameFiles)) {
      std::lock_guard lock(restampMutex_);
      restamps_.push_back({to, temp, modified, GetTickCount64(), inPlace ? placingNote : L"", 0});
    }
    Restamp(false);
  }
  if (!result.ok()) {
    copy.reset();
    if (Remove(temp) == Removal::StillThere) {  // tried again while the pass goes on
      std::lock_guard lock(restampMutex_);
      restamps_.push_back({L"", temp, FILETIME{}, GetTickCount64(), L"", 0});
    }
    // The previous copy is still in place, so a version of it would be a second one; unless
    // it was being written over, when the version is all that is left of it.
    if (!kept.empty() && !inPlace) DeleteFileW(kept.c_str());
    return result;
  }
  OnCopyStep(CopyStep::Placed);
  return result;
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
  return EntryFrom(std::string(name), data.dwFileAttributes,
                   {Ticks(data.ftLastWriteTime), Size(data.nFileSizeHigh, data.nFileSizeLow)});
}

// Writes a probe with a time of odd seconds and 100 ns ticks, and reads back what the medium
// kept. A time lost when the probe is closed is set again by name, as each copy's would be.
MediumTimes WinFileSystem::LearnTimes(const std::string& backupFolder) {
  std::wstring folder = win::ExtendedPath(backupFolder);
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  // The probe of a pass cut short (a share gone before it could be removed) stays here, where
  // no pass walks: it goes now.
  WIN32_FIND_DATAW found;
  win::UniqueFind leftovers(FindFirstFileExW((folder + L"~tv*.tmp").c_str(), FindExInfoBasic,
                                             &found, FindExSearchNameMatch, nullptr, 0));
  if (leftovers) do {
      if (auto writer = TemporaryFileWriter(win::Narrow(found.cFileName));
          writer && writer->machine)
        RemoveAbandonedTemporary(win::Narrow(folder + found.cFileName), *writer);
    } while (FindNextFileW(leftovers.get(), &found));
  std::wstring probe = TemporaryName(folder);
  const FILETIME written = FileTime(kProbeTime);
  std::optional<int64_t> kept;
  win::UniqueHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) {
    SetWriteTime(file.get(), written);
    file.reset();
    kept = TimeByName(probe);
    if (kept && std::llabs(*kept - kProbeTime) >= 2 * kTicksPerSecond &&
        SetTimeByName(probe, written) == 0)
      kept = TimeByName(probe);
    // A share refuses that until the server has seen the close: then it goes with the copies'.
    if (Remove(probe) == Removal::StillThere) {
      std::lock_guard lock(restampMutex_);
      restamps_.push_back({L"", probe, written, GetTickCount64(), L"", 0});
    }
  }
  medium_ = TimesFromProbe(kept);
  return medium_;
}

// Sets again, by name, the time of the copies written in place long enough ago (all of them,
// once the last has settled) where the medium overwrote it, and removes their temporary copies
// where that was refused at first.
void WinFileSystem::Restamp(bool all) {
  const ULONGLONG deadline = GetTickCount64() + kFinishBoundMs;
  for (;;) {
    struct Restamp next;
    {
      std::lock_guard lock(restampMutex_);
      if (all && GetTickCount64() > deadline) restamps_.clear();
      if (restamps_.empty()) return;
      ULONGLONG age = GetTickCount64() - restamps_.front().placed;
      if (age < kSettleMs) {
        if (!all) return;
        Sleep(static_cast<DWORD>(kSettleMs - age));
      }
      next = std::move(restamps_.front());
      restamps_.pop_front();
    }
    if (!next.target.empty()) {
      auto kept = TimeByName(next.target);
      if (medium_.keepsTimes && kept &&
          std::llabs(*kept - Ticks(next.modified)) >= medium_.resolution)
        SetTimeByName(next.target, next.modified);
    }
    // Only now is the copy written in place complete, time and all.
    bool tempThere = Remove(next.temp) == Removal::StillThere;
    if (!next.note.empty() && Remove(next.note) == Removal::Gone) {
      std::lock_guard lock(notesMutex_);
      notesInProgress_.erase(next.note);
      next.note.clear();
    }
    bool noteThere =
        !next.note.empty() && GetFileAttributesW(next.note.c_str()) != INVALID_FILE_ATTRIBUTES;
    if ((tempThere || noteThere) && ++next.tries < kRemoveTries) {
      next.target.clear();
      next.placed = GetTickCount64();
      std::lock_guard lock(restampMutex_);
      restamps_.push_back(std::move(next));
    }
  }
}

void WinFileSystem::FinishCopies() { Restamp(true); }

std::optional<std::string> WinFileSystem::RemoveAbandonedTemporary(const std::string& path,
                                                                   const TemporaryWriter& writer) {
  std::wstring wide = win::ExtendedPath(path);
  // Another computer's process ids mean nothing here. This process's own note of a write in
  // place that no copy of this pass is making was left by an earlier pass that failed.
  bool elsewhere = writer.machine != 0 && writer.machine != machine_;
  bool ownEarlier = !elsewhere && writer.process == GetCurrentProcessId() &&
                    !NoteInProgress(wide) && ReadInPlaceNote(wide);
  bool mayRun = elsewhere || (!ownEarlier && WriterMayBeRunning(writer));
  if (!TemporaryIsAbandoned(writer, machine_, mayRun, SecondsSince1970())) return std::nullopt;
  std::optional<std::string> cutShort = ReadInPlaceNote(wide);
  // The note goes only once its copy is marked, or the next pass would take that for complete.
  if (cutShort) {
    uint32_t error =
        SetTimeByName(FolderOf(wide) + win::Widen(*cutShort), FileTime(kCutShortTicks));
    if (error != 0 && !IsMissing(error)) return std::nullopt;
  }
  if (Remove(wide) == Removal::StillThere) {  // tried again while the pass goes on
    std::lock_guard lock(restampMutex_);
    restamps_.push_back({L"", wide, FILETIME{}, GetTickCount64(), L"", 0});
  }
  return cutShort;
}

bool WinFileSystem::NoteInProgress(const std::wstring& path) {
  std::lock_guard lock(notesMutex_);
  return notesInProgress_.count(path) > 0;
}

}  // namespace tv
