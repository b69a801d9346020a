#pragma once
// The small Win32 calls the parts of the backup file system share: times and sizes as the system
// gives them, setting a time by name, removing a file and seeing that it went.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backup/file_system.h"

namespace tv::file_calls {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int64_t Ticks(const FILETIME& time);
FILETIME FileTime(int64_t ticks);
uint64_t Size(DWORD high, DWORD low);
// Time and size of an open file.
bool ReadStamp(HANDLE file, FileStamp& stamp, FILETIME& modified);
// "\\?\C:\x" -> "C:\x", "\\?\UNC\srv\share" -> "\\srv\share".
std::string WithoutExtendedPrefix(std::wstring_view path);
// The system's own name of an open file or folder; empty when it cannot tell.
std::string FinalPath(HANDLE handle);
FsResult Failure(DWORD error);
// A source that another program keeps locked is told apart from other failures.
FsResult SourceFailure(DWORD error);
int64_t SecondsSince1970();
// The folder part of a path, with its trailing "\".
std::wstring FolderOf(const std::wstring& path);
std::optional<int64_t> TimeByName(const std::wstring& path);
// Sets the last write time, and the last access time to now.
BOOL SetWriteTime(HANDLE file, const FILETIME& modified);
uint32_t SetTimeByName(const std::wstring& path, const FILETIME& modified);
uint32_t LastError(BOOL ok);
bool IsMissing(DWORD error);
// Removes a file and sees that it went.
enum class Removal { Gone, StillThere, Unreachable };
Removal Remove(const std::wstring& path);
bool NameTaken(DWORD error);
// Whether the medium refuses this very name, tried where something could not be made under it:
// a name it cannot hold is told as such, not as a general failure. A file of another name made
// in the same folder tells the name apart from a folder that takes nothing (read-only, full).
bool NameRefused(const std::wstring& path);
// CopyFileW (content, time, attributes) that tells the copy's pulse as it moves on
// (copy_pulse.h): a version of a large file takes long onto a slow medium. Stopped where the
// pulse says so.
BOOL CopyFileMoving(const std::wstring& from, const std::wstring& to, bool failIfExists);
// Makes a folder and the ones above it that are missing; a link or junction on the way is not
// followed.
FsResult MakeFolders(const std::wstring& folder);

}  // namespace tv::file_calls
