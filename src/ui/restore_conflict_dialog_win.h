#pragma once
// The question a restore asks before it replaces a file the backup does not hold.
#include <windows.h>

#include <optional>
#include <string>

#include "backup/restore/restore_run.h"

namespace tv {

struct ConflictAnswer {
  ConflictChoice choice = ConflictChoice::KeepBoth;
  bool forAll = false;
};

// Asks about one file: text says which and what each choice does; left counts the files still to
// ask about, this one included ("Do this for all 3 files" is offered when there are more). None
// when the restore is cancelled.
std::optional<ConflictAnswer> AskConflict(HWND owner, const std::string& text, size_t left);

}  // namespace tv
