#pragma once
// What the history says about the backup now, in words: the tip, the icon's look and the overdue
// warning read it, also right after a restart.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "backup/pass/pass_log.h"
#include "history/history.h"
#include "settings/settings.h"

namespace tv {

// The passes that matter for the state, gathered from the records oldest first.
struct BackupStanding {
  std::optional<HistoryRecord> lastPass;      // the last pass (restores do not count)
  std::optional<HistoryRecord> lastComplete;  // the last pass after which everything was backed up
  std::optional<int64_t> firstPassStarted;    // when the first pass on record started
};

BackupStanding StandingOf(const std::vector<HistoryRecord>& records);
// One more record, as StandingOf would take it.
void TakeRecord(BackupStanding& standing, const HistoryRecord& record);

// A moment as the user's clock shows it (the time zone injected: tests choose their own).
using LocalTimeFunction = std::function<ClockTime(int64_t unixSeconds)>;

// "today at 14:02", "yesterday at 17:40", "on 2026-12-11 at 09:00".
std::string WhenText(int64_t moment, int64_t now, const LocalTimeFunction& local);
// "just now", "5 minutes ago", "3 hours ago", "2 days ago".
std::string AgoText(int64_t moment, int64_t now);

// "Last complete backup: today at 14:02 (3 hours ago)", or "No complete backup yet."
std::string LastCompleteText(const BackupStanding& standing, int64_t now,
                             const LocalTimeFunction& local);
// Why the last pass left the backup incomplete, to follow a colon: "the backup folder F:\Backup
// was missing", "the last backup had 3 failures", "the last backup was stopped (the program was
// closed)"; empty when it did not.
std::string IncompleteReason(const HistoryRecord& pass);

// The warning is given again at most this often while the backup stays overdue.
inline constexpr int64_t kOverdueWarningEvery = 86400;

// Since when the backup is overdue at now: the last complete backup (or, with none, the first
// pass on record) at least `days` days before now; nothing while it is not, with days 0, or
// with an empty history.
std::optional<int64_t> OverdueSince(const BackupStanding& standing, int32_t days, int64_t now);
// Whether the warning is due at now: overdue, and not warned within kOverdueWarningEvery.
bool OverdueWarningDue(const BackupStanding& standing, int32_t days, int64_t now,
                       std::optional<int64_t> lastWarned);
// "No complete backup for 4 days: the backup folder F:\Backup was missing." (the reason the last
// pass holds, when there is one).
std::string OverdueText(const BackupStanding& standing, int64_t now);

// When the overdue warning was last given, kept among the program's own values (not settings) so
// that the monitor and a Quick start at logon give it at most once a day between them.
std::optional<int64_t> LoadOverdueWarned(SettingsStore& store);
void SaveOverdueWarned(SettingsStore& store, int64_t when);

}  // namespace tv
