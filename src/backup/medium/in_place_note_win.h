#pragma once
// A copy written over its target in place is not atomic. A note beside it names the target until
// the write is done, so that a write cut short (the process killed, the share gone) is found by a
// later pass and the copy made again: its time, set by the server when the write ended, would
// otherwise pass it for complete. The note has a temporary copy's name, so everything that
// leaves those alone leaves it alone too.
#include <cstdint>
#include <optional>
#include <string>

#include "backup/medium/medium_times.h"

namespace tv {

bool WriteInPlaceNote(const std::wstring& note, const std::wstring& target);
// The target's name a note gives; none for a temporary copy.
std::optional<std::string> ReadInPlaceNote(const std::wstring& path);

}  // namespace tv
