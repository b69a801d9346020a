// Learning what the backup folder's medium keeps of times, by a probe.
#include <windows.h>

#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

using namespace file_calls;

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
      if (auto writer = LeftoverWriter(win::Narrow(found.cFileName),
                                       found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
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

}  // namespace tv
