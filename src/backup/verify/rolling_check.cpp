/*
 * Paces a read-back walk over the backup's copies and keeps its place as one line of text in the
 * settings store. PlanSlice turns the time since the last slice into owed copies and picks the
 * next ones after the saved position, wrapping to the first. The caller reads them, gives the
 * count read to AfterSlice, and saves the state that returns. SliceMayBeDue answers from the saved
 * state alone, before any record is loaded.
 */
#include "backup/verify/rolling_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tv {

namespace {

// A pace's rounding must not ask for a copy more than it owes.
constexpr double kRounding = 1e-9;

// SliceCap is total/30 rounded up: 600 copies give a cap of 20, and SliceFloor a quarter of that
// rounded up, 5.
int64_t SliceCap(int64_t total) { return (total + kRollingShare - 1) / kRollingShare; }
int64_t SliceFloor(int64_t total) { return std::max<int64_t>(1, (SliceCap(total) + 3) / 4); }

// What the pace owes at now: the copies' share of the time since the last slice (a day's share
// for the first one), added to what was owed then; never more than one walk round.
double OwedAt(const RollingState& state, int64_t total, int64_t now) {
  // A clock set back gives 0 elapsed, a long gap counts as one pace period; 2800 copies one day on
  // owe 100 more.
  int64_t elapsed =
      state.lastSlice ? std::clamp<int64_t>(now - state.lastSlice, 0, kRollingPaceSeconds) : 86400;
  double owed = state.owed + static_cast<double>(total) * static_cast<double>(elapsed) /
                                 static_cast<double>(kRollingPaceSeconds);
  return std::min(owed, static_cast<double>(total));
}

}  // namespace

std::string SerializeRollingState(const RollingState& state) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%lld %.6f %lld ", static_cast<long long>(state.lastSlice),
                state.owed, static_cast<long long>(state.copies));
  // The position goes last, unquoted, since it may hold spaces; the parser takes everything after
  // the third space as it.
  return numbers + state.position;
}

std::optional<RollingState> ParseRollingState(std::string_view text) {
  RollingState state;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  auto space = [&] {
    if (at == end || *at != ' ') return false;
    ++at;
    return true;
  };
  auto last = std::from_chars(at, end, state.lastSlice);
  if (last.ec != std::errc()) return std::nullopt;
  at = last.ptr;
  if (!space()) return std::nullopt;
  // The owed copies as written with %.6f: a sign, digits, a point, digits.
  char* owedEnd = nullptr;
  // strtod needs a terminated string, so the field is copied up to the next space; one strtod
  // reads only in part is refused.
  std::string owedText(at, std::find(at, end, ' '));
  state.owed = std::strtod(owedText.c_str(), &owedEnd);
  if (owedText.empty() || owedEnd != owedText.c_str() + owedText.size() ||
      !std::isfinite(state.owed))
    return std::nullopt;
  at += owedText.size();
  if (!space()) return std::nullopt;
  auto copies = std::from_chars(at, end, state.copies);
  if (copies.ec != std::errc() || state.copies < 0 || state.lastSlice < 0) return std::nullopt;
  at = copies.ptr;
  if (!space()) return std::nullopt;
  state.position.assign(at, end);
  return state;
}

namespace {
constexpr std::string_view kRollingStateKey = "RollingCheck";
}  // namespace

RollingState LoadRollingState(SettingsStore& store) {
  std::optional<std::string> text = store.Read(kStateSection, kRollingStateKey);
  std::optional<RollingState> state = text ? ParseRollingState(*text) : std::nullopt;
  return state.value_or(RollingState{});
}

void SaveRollingState(SettingsStore& store, const RollingState& state) {
  store.Write(kStateSection, kRollingStateKey, SerializeRollingState(state));
}

std::vector<std::string> RecordedCopies(const CopyRecord& record) {
  std::vector<std::string> copies;
  for (const auto& [folder, files] : record.contents)
    for (const auto& file : files) copies.push_back(folder + "\\" + file.first);
  std::sort(copies.begin(), copies.end());
  return copies;
}

bool SliceMayBeDue(const RollingState& state, int64_t now) {
  // Nothing known to pace by: once a day at most.
  if (!state.lastSlice || state.copies == 0)
    return !state.lastSlice || now - state.lastSlice >= 86400 || now < state.lastSlice;
  return OwedAt(state, state.copies, now) > static_cast<double>(SliceFloor(state.copies)) - 1;
}

SlicePlan PlanSlice(const std::vector<std::string>& copies, const RollingState& state,
                    int64_t now) {
  SlicePlan plan;
  plan.total = static_cast<int64_t>(copies.size());
  plan.owed = OwedAt(state, plan.total, now);
  // kRounding keeps an owed 5.0000000001 from asking for 6 copies.
  int64_t count = std::min<int64_t>(SliceCap(plan.total),
                                    std::max<int64_t>(0, std::ceil(plan.owed - kRounding)));
  if (count < SliceFloor(plan.total)) count = 0;
  // Starts after the last key read; when that copy is gone, at the first key sorting after it.
  auto next = std::upper_bound(copies.begin(), copies.end(), state.position);
  for (int64_t i = 0; i < count; ++i) {
    if (next == copies.end()) next = copies.begin();
    plan.copies.push_back(*next++);
  }
  return plan;
}

RollingState AfterSlice(const RollingState& before, const SlicePlan& plan, size_t read,
                        int64_t now) {
  RollingState after;
  after.position = read ? plan.copies[read - 1] : before.position;
  after.lastSlice = now;
  // Copies left unread stay owed; reading ahead leaves owed below zero, so the next slices wait.
  after.owed = plan.owed - static_cast<double>(read);
  after.copies = plan.total;
  return after;
}

}  // namespace tv
