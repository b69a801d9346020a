/*
 * Answers, through Win32 calls, what DecideBackupFolder asks: whether a folder is there, the id in
 * its identity file, whether it is empty or already holds a backup, and which drive roots and root
 * subfolders to search. WinDriveProbes carries one deadline and the serial hint for a whole
 * search, and turns off the system's error boxes while it lives. LookAtFolder lists a folder only
 * when no identity file can be read in it. ClaimBackupFolder creates the identity file only if
 * none is there, so an existing one is read back rather than overwritten.
 */
#include "backup/medium/backup_drive_win.h"

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <ctime>

#include "backup/medium/copy_record.h"
#include "backup/versions/versions.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

// An identity file is a few lines: anything larger is not one.
constexpr DWORD kLargestIdentity = 4096;
// Folders directly below a root that are looked into, at most.
constexpr size_t kFoldersPerRoot = 256;

// The pattern lists folder's entries: one trailing backslash, then '*', so a root that already
// ends in a backslash does not get a second one.
std::wstring Pattern(const std::string& folder) {
  std::wstring pattern = win::ExtendedPath(folder);
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  return pattern + L'*';
}

std::wstring IdentityPath(const std::string& folder) {
  return win::ExtendedPath(JoinPath(WithBackslashes(folder), kBackupIdFileName));
}

// Only the first kLargestIdentity bytes are parsed, from a single ReadFile call. The file is
// shared for read, write and delete, so it can be read while another process holds it open. A
// failure to open or read counts the same as having no identity file.
std::optional<BackupIdentity> ReadIdentity(const std::string& folder) {
  win::UniqueHandle file(CreateFileW(IdentityPath(folder).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string bytes(kLargestIdentity, '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), bytes.data(), kLargestIdentity, &read, nullptr)) return std::nullopt;
  bytes.resize(read);
  return ParseBackupIdentity(bytes);
}

// A mirrored drive's folder ("C"), the versions tree or the pass marker: a backup is there.
bool TellsOfBackup(std::string_view name, bool isFolder) {
  // A file counts only when it is the pass marker. A folder counts when it is the versions tree or
  // has a one-letter name: "C" counts and "Cc" does not.
  if (!isFolder) return name == kPassMarkerName;
  if (name == kVersionsFolder) return true;
  return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
}

// An empty name when the call fails. It only fills in the identity file for a person who reads it.
std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? win::Narrow(name) : std::string();
}

std::string UserName() {
  wchar_t name[257];
  DWORD size = 257;
  return GetUserNameW(name, &size) ? win::Narrow(name) : std::string();
}

// The id's 16 random bytes are copied from a new GUID.
BackupIdentity NewIdentity() {
  GUID guid{};
  CoCreateGuid(&guid);
  uint8_t random[16];
  static_assert(sizeof guid == sizeof random);
  memcpy(random, &guid, sizeof random);
  return NewBackupIdentity(random, ComputerName(), UserName(), std::time(nullptr));
}

// True only when every byte was written: a short write counts as a failure.
bool WriteAll(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

// The path gets a trailing backslash before the volume root holding it is looked up. The serial
// and label are then read from that root. If either call fails, the default VolumeHints is
// returned: found false, serial 0, no label.
VolumeHints VolumeOf(const std::string& path) {
  std::wstring wide = win::Widen(WithBackslashes(path));
  if (!wide.empty() && wide.back() != L'\\') wide += L'\\';
  wchar_t root[MAX_PATH + 1];
  if (!GetVolumePathNameW(wide.c_str(), root, MAX_PATH + 1)) return {};
  wchar_t label[MAX_PATH + 1] = {};
  DWORD serial = 0;
  if (!GetVolumeInformationW(root, label, MAX_PATH + 1, &serial, nullptr, nullptr, nullptr, 0))
    return {};
  return {true, serial, win::Narrow(label)};
}

std::string BackupDriveLabel(const std::string& path, const std::string& storedLabel) {
  // Only a full path is asked of the system. A relative path, or a drive whose label is empty or
  // cannot be read, gives storedLabel.
  std::string label = IsFullPath(path) ? VolumeOf(path).label : "";
  return label.empty() ? storedLabel : label;
}

// Nothing at path, or a plain file, leaves exists false. A readable identity file settles the
// answer without listing: its id is kept and the folder is not empty. Otherwise holdsBackup is set
// by any telling entry, and empty is cleared by any folder or any file not named as temporary. The
// listing stops once both are decided. A listing that cannot start leaves empty true.
FolderLook LookAtFolder(const std::string& path) {
  FolderLook look;
  DWORD attributes = GetFileAttributesW(win::ExtendedPath(WithBackslashes(path)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return look;
  look.exists = true;
  if (auto identity = ReadIdentity(path)) {
    look.id = identity->id;
    look.empty = false;
    return look;
  }
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileExW(Pattern(WithBackslashes(path)).c_str(), FindExInfoBasic,
                                        &data, FindExSearchNameMatch, nullptr, 0));
  if (!find) return look;
  do {
    std::string name = win::Narrow(data.cFileName);
    if (name == "." || name == "..") continue;
    bool isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (TellsOfBackup(name, isFolder)) look.holdsBackup = true;
    if (isFolder || !IsTemporaryFileName(name)) look.empty = false;
    if (look.holdsBackup && !look.empty) break;
  } while (FindNextFileW(find.get(), &data));
  return look;
}

BackupFolderClaim ClaimBackupFolder(const std::string& path, const std::string& id) {
  // An identity file already there wins, and the id argument is then ignored.
  if (auto held = ReadIdentity(path)) return {held->id, 0};
  BackupIdentity identity = NewIdentity();
  if (!id.empty()) identity.id = id;
  std::string text = FormatBackupIdentity(identity);
  std::wstring file = IdentityPath(path);
  // Hidden where the medium keeps the attribute; a new file only, so two passes cannot mix ids.
  for (DWORD attributes : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_NORMAL}) {
    win::UniqueHandle handle(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    // The hidden try falls through to the normal one on any error but ERROR_FILE_EXISTS. That
    // error means another writer made the file since the first read, and the loop leaves to read
    // its id. Any other error on the normal try is returned with no id.
    if (!handle) {
      DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS) break;
      if (attributes == FILE_ATTRIBUTE_NORMAL) return {{}, error};
      continue;
    }
    if (WriteAll(handle.get(), text) && FlushFileBuffers(handle.get())) return {identity.id, 0};
    // The partial file is deleted so that no half-written identity is left to be read. A call that
    // left no error code still reports ERROR_WRITE_FAULT.
    DWORD error = GetLastError();
    handle.reset();
    DeleteFileW(file.c_str());
    return {{}, error ? error : ERROR_WRITE_FAULT};
  }
  // Reached only through ERROR_FILE_EXISTS: the other writer's id is taken, or no id if that file
  // cannot be read.
  if (auto held = ReadIdentity(path)) return {held->id, 0};
  return {{}, ERROR_FILE_EXISTS};
}

// The deadline is fixed here, so bound covers every probe made through this object. The former
// error mode is saved for the destructor.
WinDriveProbes::WinDriveProbes(uint32_t serialHint, std::chrono::milliseconds bound,
                               bool belowRoots)
    : serialHint_(serialHint),
      belowRoots_(belowRoots),
      deadline_(std::chrono::steady_clock::now() + bound) {
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &errorMode_);
}

WinDriveProbes::~WinDriveProbes() { SetThreadErrorMode(errorMode_, nullptr); }

// Drive letters come from the bitmask, bit 0 for A. Only fixed, removable and network drives are
// kept. The stable partition moves the hinted volume to the front and keeps the letter order of
// the rest. Once time is out, no more volumes are read and the remaining drives count as not
// matching.
std::vector<std::string> WinDriveProbes::DriveRoots() {
  std::vector<std::string> roots;
  DWORD drives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if (!(drives & (1u << letter))) continue;
    std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
    UINT type = GetDriveTypeW(win::Widen(root).c_str());
    if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_REMOTE)
      roots.push_back(root);
  }
  if (serialHint_)
    std::stable_partition(roots.begin(), roots.end(), [this](const std::string& root) {
      return !OutOfTime() && VolumeOf(root).serial == serialHint_;
    });
  return roots;
}

// Gives nothing when belowRoots is off. Each entry's directory attribute is still checked. The
// list stops at kFoldersPerRoot entries or at the deadline.
std::vector<std::string> WinDriveProbes::Subfolders(const std::string& root) {
  std::vector<std::string> folders;
  if (!belowRoots_) return folders;
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileExW(Pattern(root).c_str(), FindExInfoBasic, &data,
                                        FindExSearchLimitToDirectories, nullptr, 0));
  if (!find) return folders;
  do {
    std::string name = win::Narrow(data.cFileName);
    // The system's own folders (System Volume Information, the recycle bin) hold no backup.
    if (name == "." || name == ".." || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM))
      continue;
    folders.push_back(JoinPath(root, name));
  } while (folders.size() < kFoldersPerRoot && !OutOfTime() && FindNextFileW(find.get(), &data));
  return folders;
}

bool BackupDriveGone(const std::string& path) {
  std::string folder = WithBackslashes(path);
  // A share path ("\\server\...") or a relative path is never gone, and a drive root always is.
  // Otherwise the first three characters, such as "E:\", are asked for a drive type.
  if (!IsFullPath(folder) || folder.starts_with("\\\\")) return false;
  if (IsDriveRoot(folder)) return true;
  return GetDriveTypeW(win::Widen(folder.substr(0, 3)).c_str()) == DRIVE_NO_ROOT_DIR;
}

bool BackupFolderPresent(const std::string& path, const std::string& id, uint32_t serialHint,
                         bool belowRoots) {
  WinDriveProbes probes(serialHint, std::chrono::milliseconds(2000), belowRoots);
  // Use, Adopt, TakeId and Moved all name a folder to back up into. The probes restore the
  // thread's error mode when this returns.
  switch (DecideBackupFolder(probes, path, id).verdict) {
    case BackupFolderVerdict::Use:
    case BackupFolderVerdict::Adopt:
    case BackupFolderVerdict::TakeId:
    case BackupFolderVerdict::Moved:
      return true;
    case BackupFolderVerdict::Missing:
    case BackupFolderVerdict::Foreign:
      break;
  }
  return false;
}

}  // namespace tv
