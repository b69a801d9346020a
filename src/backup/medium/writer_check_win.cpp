#include "backup/medium/writer_check_win.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "backup/medium/file_calls_win.h"
#include "backup/medium/medium_times.h"
#include "common/text.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

using namespace file_calls;

// Another computer sharing the backup folder has another number (so has each Wine prefix, though
// they share the host's name). Computers cloned from one image keep one MachineGuid, but not
// one name on a network: the name goes into the number too.
uint32_t ThisMachineNumber() {
  std::wstring identity;
  wchar_t text[256] = L"";
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
    DWORD size = sizeof text - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      identity = text;
    RegCloseKey(key);
  }
  DWORD length = ARRAYSIZE(text);
  if (GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, text, &length))
    identity += L"|" + std::wstring(text, length);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (wchar_t c : identity) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
  return hash ? hash : 1;  // 0 marks names of the older form
}

TemporaryWriter ThisWriter(uint32_t machine) {
  return {machine, static_cast<uint32_t>(GetCurrentProcessId()), SecondsSince1970(),
          ThisProcessTag()};
}

namespace {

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
  return Ticks(created) / kTicksPerSecond - kSeconds1601To1970;
}

}  // namespace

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
  // This very id: this process's own copy, or one a killed process left, its id handed on.
  if (writer.process == GetCurrentProcessId())
    return writer.tag == 0 || writer.tag == ThisProcessTag();
  std::wstring name = ImageName(process.get());
  win::UniqueHandle self(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
  std::wstring own = self ? ImageName(self.get()) : std::wstring();
  return name.empty() || own.empty() || EqualsIgnoringCase(win::Narrow(name), win::Narrow(own));
}

}  // namespace tv
