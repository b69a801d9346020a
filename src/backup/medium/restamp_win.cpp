// Seeing to what a medium settles only after a copy is in place: times a share overwrites, files it
// would not remove at once.
#include <windows.h>

#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/medium/stamp_compare.h"

namespace tv {

using namespace file_calls;

namespace {

// How long after a copy written in place its time is checked again: by then its close has
// reached the server, which applies a write time of its own then.
constexpr ULONGLONG kSettleMs = 2500;
// How often a file that would not go is tried again, kSettleMs apart.
constexpr int kRemoveTries = 8;
// The longest the end of a pass waits for that: a medium gone meanwhile answers nothing, and
// what is left is the next pass's to remove.
constexpr ULONGLONG kFinishBoundMs = 20'000;

}  // namespace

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
      if (kept && !TimeKept(Ticks(next.modified), *kept, medium_))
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

}  // namespace tv
