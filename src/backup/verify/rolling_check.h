#pragma once
// The rolling check: after each pass a slice of the backup's copies is read back, going on where
// the last slice stopped, paced so that the walk round every copy takes 28 days (at most 30 when
// passes come at least daily). Each slice reads at most 1/30 of the copies and starts no copy
// after 30 s; a slice smaller than a quarter of that waits for a later pass, so a busy day of
// passes gives a few slices, not one per pass. The copies' order is their keys' (their paths below
// the backup folder, case folded), so copies added or removed between slices keep the place of the
// others.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/medium/copy_record.h"
#include "settings/settings.h"

namespace tv {

inline constexpr int64_t kRollingRoundSeconds = 30 * 86400;  // what the pace is kept within
inline constexpr int64_t kRollingPaceSeconds = 28 * 86400;   // one walk round at the pace
inline constexpr int64_t kRollingShare = 30;  // a slice reads at most 1/kRollingShare of them
inline constexpr double kRollingSliceSeconds = 30;

// Where the walk round the copies stands; kept between slices (and across a kill).
struct RollingState {
  std::string position;   // the key of the last copy read; empty before the first
  int64_t lastSlice = 0;  // seconds since 1970 (UTC); 0 before the first slice
  double owed = 0;        // copies the pace asked for and not read yet (below 0: read ahead)
  int64_t copies = 0;     // how many there were at the last slice
  bool operator==(const RollingState&) const = default;
};

std::string SerializeRollingState(const RollingState& state);
// None for a damaged text: the walk then starts again from the first copy.
std::optional<RollingState> ParseRollingState(std::string_view text);

// Kept in the program's state (RollingCheck); a new walk round when there is none, or it is
// damaged.
RollingState LoadRollingState(SettingsStore& store);
void SaveRollingState(SettingsStore& store, const RollingState& state);

// Every copy the record knows the content of, by key, in the walk's order.
std::vector<std::string> RecordedCopies(const CopyRecord& record);

// Whether a slice may be due now, from the state alone (the window thread decides this without
// reading the record): spares a slice with nothing to read after every pass of a busy day.
bool SliceMayBeDue(const RollingState& state, int64_t now);

struct SlicePlan {
  std::vector<std::string> copies;  // to read, in order: after the position, round to the first
  double owed = 0;                  // the pace's debt before they are read
  int64_t total = 0;                // copies there are
};

// The next slice over copies (in the walk's order) at now.
SlicePlan PlanSlice(const std::vector<std::string>& copies, const RollingState& state, int64_t now);

// The state after the slice read the first `read` copies of its plan.
RollingState AfterSlice(const RollingState& before, const SlicePlan& plan, size_t read,
                        int64_t now);

}  // namespace tv
