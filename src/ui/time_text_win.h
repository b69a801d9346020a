#pragma once
// File times as the user's clock shows them, and back.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tv {

// A file time (ticks since 1601, UTC) in local time: "2026-12-13 09:00:01"; "?" when it has none.
std::string LocalTimeText(int64_t ticks);

// The local date and time a picker shows, as a file time.
std::optional<int64_t> TicksOfLocal(const SYSTEMTIME& local);

}  // namespace tv
