/*
 * Folds history records into a BackupStanding and turns it into the texts and overdue checks the
 * tray uses. StandingOf replays TakeRecord over the records in order, so the last pass and the
 * last complete pass are the latest ones seen. The time texts compare day numbers of local clock
 * times. The overdue checks count seconds from the last complete pass or, with none, from the
 * start of the first pass. The moment the warning was last given is kept in the store's state
 * section.
 */
#include "history/backup_state.h"

#include <cstdint>

namespace tv {

namespace {

// Days since 1970-01-01 of a calendar date (the proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March so that the leap day falls last; January and February belong to
  // the previous year.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Day of a year that starts on 1 March: March gives 0, and January gives (153*10+2)/5 = 306.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset shifts the count so that 1970-01-01 gives 0: y 1969, era 4, yoe 369, doe 135080,
  // and 4*146097 + 135080 = 719468.
  return era * 146097 + doe - 719468;
}

int64_t DayOf(const ClockTime& t) { return DaysFromCivil(t.year, t.month, t.day); }

// Parts of the one clock time text, "2026-12-13 04:20:01".
std::string HourMinute(const ClockTime& t) { return FormatClockTime(t).substr(11, 5); }

std::string Date(const ClockTime& t) { return FormatClockTime(t).substr(0, 10); }

}  // namespace

void TakeRecord(BackupStanding& standing, const HistoryRecord& record) {
  // Restores and verifies are skipped, so they never change the standing.
  if (record.kind != HistoryKind::Pass) return;
  // Set only once, by the first pass taken.
  if (!standing.firstPassStarted) standing.firstPassStarted = record.started;
  standing.lastPass = record;
  if (record.backupComplete) standing.lastComplete = record;
}

BackupStanding StandingOf(const std::vector<HistoryRecord>& records) {
  BackupStanding standing;
  for (const HistoryRecord& record : records) TakeRecord(standing, record);
  return standing;
}

std::string WhenText(int64_t moment, int64_t now, const LocalTimeFunction& local) {
  ClockTime then = local(moment);
  // Counts calendar days between local dates, not 24-hour spans: 23:50 yesterday seen at 00:10
  // today gives 1.
  int64_t days = DayOf(local(now)) - DayOf(then);
  std::string at = " at " + HourMinute(then);
  if (days == 0) return "today" + at;
  if (days == 1) return "yesterday" + at;
  // Two or more days back, or a moment on a later day than now (negative days), gets the date
  // form.
  return "on " + Date(then) + at;
}

std::string AgoText(int64_t moment, int64_t now) {
  int64_t seconds = now - moment;
  // A moment after now (negative seconds) also reads "just now".
  if (seconds < 60) return "just now";
  auto counted = [](int64_t n, std::string_view unit) {
    return std::to_string(n) + " " + std::string(unit) + (n == 1 ? "" : "s") + " ago";
  };
  if (seconds < 3600) return counted(seconds / 60, "minute");
  // Hours are used up to 47, so 47 hours reads "47 hours ago" and 50 hours (180000 s) reads "2
  // days ago".
  if (seconds < 2 * 86400) return counted(seconds / 3600, "hour");
  return counted(seconds / 86400, "day");
}

std::string LastCompleteText(const BackupStanding& standing, int64_t now,
                             const LocalTimeFunction& local) {
  if (!standing.lastComplete) return "No complete backup yet.";
  int64_t at = standing.lastComplete->finished;
  return "Last complete backup: " + WhenText(at, now, local) + " (" + AgoText(at, now) + ")";
}

std::string IncompleteReason(const HistoryRecord& pass) {
  switch (pass.outcome) {
    case HistoryOutcome::Complete:
      return {};
    case HistoryOutcome::BackupFolderMissing:
      return "the backup folder " + pass.backupFolder + " was missing";
    case HistoryOutcome::Stopped:
      return pass.stopReason.empty() ? "the last backup was stopped"
                                     : "the last backup was stopped (" + pass.stopReason + ")";
    case HistoryOutcome::WithFailures:
      return "the last backup had " + Counted(pass.failures, "failure", "failures");
  }
  // Reached only for a value outside the four named outcomes.
  return {};
}

std::optional<int64_t> OverdueSince(const BackupStanding& standing, int32_t days, int64_t now) {
  // Days of 0 or less turns the check off; with no pass on record it is never overdue.
  if (days <= 0 || !standing.firstPassStarted) return std::nullopt;
  int64_t since =
      standing.lastComplete ? standing.lastComplete->finished : *standing.firstPassStarted;
  // With days 3 the limit is 259200 seconds, so 2 days 23 hours after since is not yet overdue.
  if (now - since < int64_t{days} * 86400) return std::nullopt;
  return since;
}

bool OverdueWarningDue(const BackupStanding& standing, int32_t days, int64_t now,
                       std::optional<int64_t> lastWarned) {
  if (!OverdueSince(standing, days, now)) return false;
  // A clock set back makes a warning look as if it came from the future: it is due again.
  return !lastWarned || now - *lastWarned >= kOverdueWarningEvery || *lastWarned > now;
}

std::string OverdueText(const BackupStanding& standing, int64_t now) {
  // With no pass on record, since is now, which gives "0 days".
  int64_t since = standing.lastComplete ? standing.lastComplete->finished
                                        : standing.firstPassStarted.value_or(now);
  int64_t days = (now - since) / 86400;
  std::string text = "No complete backup for " + Counted(days, "day", "days");
  // The reason comes from the last pass even when it was complete; the reason is then empty and
  // the text just ends with a period.
  std::string reason = standing.lastPass ? IncompleteReason(*standing.lastPass) : "";
  if (reason.empty()) return text + ".";
  return text + ": " + reason + ".";
}

namespace {
constexpr std::string_view kOverdueWarnedKey = "OverdueWarned";
}  // namespace

std::optional<int64_t> LoadOverdueWarned(SettingsStore& store) {
  std::optional<std::string> text = store.Read(kStateSection, kOverdueWarnedKey);
  if (!text) return std::nullopt;
  return ReadNumberIfAny(*text, 0, INT64_MAX);
}

void SaveOverdueWarned(SettingsStore& store, int64_t when) {
  // Stored as decimal text, the form LoadOverdueWarned reads back.
  store.Write(kStateSection, kOverdueWarnedKey, std::to_string(when));
}

}  // namespace tv
