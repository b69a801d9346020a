// Removing the temporary copies and notes earlier copies left behind.
#include <windows.h>

#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/medium/in_place_note_win.h"
#include "backup/medium/writer_check_win.h"
#include "paths/paths.h"
#include "platform/win/text_win.h"

namespace tv {

using namespace file_calls;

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
