#include "backup/medium/copy_record_win.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <ctime>

#include "backup/medium/file_system_win.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

// No record is this large (a million copies take about 50 MB): a file that claims to be is not
// read into memory.
constexpr LONGLONG kLargestRecord = 512LL * 1024 * 1024;
// A marker holds one pass id.
constexpr DWORD kLargestMarker = 256;

std::optional<std::string> ReadWhole(const std::wstring& path, LONGLONG largest) {
  win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > largest) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!ReadFile(file.get(), bytes.data() + done, want, &read, nullptr) || read == 0)
      return std::nullopt;
    done += read;
  }
  return bytes;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// A small file, hidden where the medium keeps that attribute and plain where it refuses it.
bool WriteFileAs(const std::wstring& path, DWORD disposition, std::string_view bytes) {
  win::UniqueHandle file;
  for (DWORD attributes : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_NORMAL}) {
    file.reset(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, attributes, nullptr));
    if (file || GetLastError() == ERROR_FILE_EXISTS) break;
  }
  return file && WriteAll(file.get(), bytes);
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::wstring MarkerPath(const std::string& backupFolder) {
  return win::ExtendedPath(JoinPath(backupFolder, kPassMarkerName));
}

}  // namespace

WinCopyRecordStore::WinCopyRecordStore(std::wstring folder) : folder_(std::move(folder)) {}

std::wstring WinCopyRecordStore::CopyRecordFolder() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return {};
  return std::wstring(folder) + L"\\Marrowick\\Tessvale\\Copy records";
}

std::wstring WinCopyRecordStore::RecordPath(const CopyRecordScope& scope) const {
  if (folder_.empty()) return {};
  char identity[48];
  snprintf(identity, sizeof identity, "%llx:%llx:", static_cast<unsigned long long>(scope.volume),
           static_cast<unsigned long long>(scope.index));
  uint64_t hash = HashBytes(scope.folder, HashBytes(identity));
  wchar_t name[32];
  swprintf(name, 32, L"%016llx.dat", static_cast<unsigned long long>(hash));
  return folder_ + L"\\" + name;
}

std::optional<std::string> WinCopyRecordStore::Load(const CopyRecordScope& scope) {
  std::wstring path = RecordPath(scope);
  if (path.empty()) return std::nullopt;
  return ReadWhole(path, kLargestRecord);
}

bool WinCopyRecordStore::Save(const CopyRecordScope& scope, std::string_view bytes) {
  std::wstring path = RecordPath(scope);
  if (path.empty()) return false;
  SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr);
  // One temporary name per record: one left by a process killed while writing is written over.
  std::wstring temp = path + L".new";
  {
    win::UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
      file.reset();
      DeleteFileW(temp.c_str());
      return false;
    }
  }
  if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temp.c_str());
  return false;
}

bool WinCopyRecordStore::Forget(const CopyRecordScope& scope) {
  std::wstring path = RecordPath(scope);
  return path.empty() || DeleteFileW(path.c_str()) || IsMissing(GetLastError());
}

std::optional<std::string> WinCopyRecordStore::ReadMarker(const std::string& backupFolder) {
  return ReadWhole(MarkerPath(backupFolder), kLargestMarker);
}

bool WinCopyRecordStore::WriteMarker(const std::string& backupFolder, std::string_view passId) {
  std::wstring path = MarkerPath(backupFolder);
  // On a drive it is written beside itself and renamed over the last one, so that a link planted
  // in its place is replaced, never written through (Wine shows a Linux link to a file as a plain
  // file). The temporary name is a temporary copy's: one left by a killed process goes with the
  // next pass's leftovers. A share is written over in place: Samba under Wine drops the file a
  // rename would replace and then refuses the rename, and links there are the server's.
  if (!backupFolder.starts_with("\\\\")) {
    std::wstring temp =
        win::ExtendedPath(JoinPath(backupFolder, TemporaryFileName(ThisWriter(), 0)));
    if (WriteFileAs(temp, CREATE_NEW, passId) &&
        MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
      return true;
    DeleteFileW(temp.c_str());
  }
  return WriteFileAs(path, CREATE_ALWAYS, passId);
}

std::string WinCopyRecordStore::NewPassId() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) {
    // Without one, a mix that no other pass is likely to repeat.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    guid.Data1 = now.dwLowDateTime ^ GetCurrentProcessId();
    guid.Data2 = static_cast<unsigned short>(now.dwHighDateTime);
    guid.Data3 = static_cast<unsigned short>(GetTickCount());
  }
  char text[40];
  snprintf(text, sizeof text, "%08lx%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
           static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
           guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
           guid.Data4[7]);
  return text;
}

int64_t WinCopyRecordStore::Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace tv
