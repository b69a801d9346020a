/*
 * Exercises how the history of passes turns into what the user is told about the backup's state.
 * StandingOf reduces records to a standing holding the last complete backup and the last pass,
 * TakeRecord updates it with a new record, and the text and overdue functions read it against a
 * supplied now. Local time is passed in as a function, so words like today and yesterday are
 * judged in the user's days rather than UTC.
 */
#include "history/backup_state.h"

#include <ctime>
#include <gtest/gtest.h>

namespace tv {
namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
constexpr int64_t kMidnight = 1'799'971'200;  // 2027-01-15 00:00:00 UTC

// The user's clock one hour ahead of UTC.
ClockTime LocalPlusOne(int64_t unixSeconds) {
  // Shifting by the offset and then splitting as UTC gives a fixed one-hour-ahead clock that does
  // not depend on the machine's time zone.
  time_t t = static_cast<time_t>(unixSeconds + kHour);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

HistoryRecord Pass(int64_t finished, HistoryOutcome outcome, bool complete) {
  HistoryRecord r;
  r.started = finished - 30;
  r.finished = finished;
  r.outcome = outcome;
  r.backupComplete = complete;
  r.backupFolder = "F:\\Backup";
  return r;
}

TEST(BackupStateTest, SaysWhenInTheUsersOwnDays) {
  struct Case {
    int64_t moment, now;
    const char* when;
    const char* ago;
  };
  // Local midnight is 23:00 UTC the day before.
  const Case cases[] = {
      {kMidnight + 13 * kHour + 2 * 60, kMidnight + 16 * kHour + 5 * 60, "today at 14:02",
       "3 hours ago"},
      {kMidnight - kHour - 20 * 60, kMidnight - kHour + 60, "yesterday at 23:40", "21 minutes ago"},
      {kMidnight - kHour + 10, kMidnight - kHour + 30, "today at 00:00", "just now"},
      {kMidnight - 7 * kHour, kMidnight + 10 * kHour, "yesterday at 18:00", "17 hours ago"},
      {kMidnight - 3 * kDay + 8 * kHour, kMidnight + 8 * kHour, "on 2027-01-12 at 09:00",
       "3 days ago"},
      {kMidnight - kDay - kHour - 1, kMidnight + 22 * kHour, "on 2027-01-13 at 23:59",
       "47 hours ago"},
  };
  // WhenText drops seconds: kMidnight - kHour + 10 is local 00:00:10 and reads today at 00:00.
  // AgoText is plain elapsed time, so 47 hours and one second still reads in hours while exactly
  // three days reads 3 days.
  for (const Case& c : cases) {
    EXPECT_EQ(WhenText(c.moment, c.now, LocalPlusOne), c.when) << c.moment;
    EXPECT_EQ(AgoText(c.moment, c.now), c.ago) << c.moment;
  }
}

TEST(BackupStateTest, LastCompleteBackupComesFromTheLastCompleteRecord) {
  std::vector<HistoryRecord> records{
      Pass(kMidnight + 13 * kHour + 2 * 60, HistoryOutcome::Complete, true),
      Pass(kMidnight + 14 * kHour, HistoryOutcome::BackupFolderMissing, false)};
  HistoryRecord restore = Pass(kMidnight + 15 * kHour, HistoryOutcome::Complete, false);
  restore.kind = HistoryKind::Restore;
  records.push_back(restore);
  // The restore is later and marked Complete, yet it is neither the last complete backup nor the
  // last pass: only pass records count.
  BackupStanding standing = StandingOf(records);
  // The text combines the complete record's finish in local time with the elapsed time; with an
  // empty history it falls back to a fixed sentence.
  EXPECT_EQ(LastCompleteText(standing, kMidnight + 16 * kHour + 2 * 60, LocalPlusOne),
            "Last complete backup: today at 14:02 (3 hours ago)");
  ASSERT_TRUE(standing.lastPass);
  EXPECT_EQ(standing.lastPass->outcome, HistoryOutcome::BackupFolderMissing);  // not the restore
  EXPECT_EQ(LastCompleteText(StandingOf({}), kMidnight, LocalPlusOne), "No complete backup yet.");
}

TEST(BackupStateTest, TheReasonALastPassLeftTheBackupIncomplete) {
  HistoryRecord stopped = Pass(0, HistoryOutcome::Stopped, false);
  stopped.stopReason = "the program was closed";
  HistoryRecord failed = Pass(0, HistoryOutcome::WithFailures, false);
  failed.failures = 3;
  EXPECT_EQ(IncompleteReason(Pass(0, HistoryOutcome::BackupFolderMissing, false)),
            "the backup folder F:\\Backup was missing");
  EXPECT_EQ(IncompleteReason(stopped), "the last backup was stopped (the program was closed)");
  EXPECT_EQ(IncompleteReason(failed), "the last backup had 3 failures");
  EXPECT_EQ(IncompleteReason(Pass(0, HistoryOutcome::Complete, true)), "");
}

// The overdue rule against an injected clock: warned after N days, once a day, and no more once a
// complete pass is on record.
TEST(BackupStateTest, OverdueAfterNDaysOnceADayUntilACompletePass) {
  int64_t lastGood = kMidnight;
  std::vector<HistoryRecord> records{Pass(lastGood, HistoryOutcome::Complete, true)};
  for (int day = 1; day <= 5; ++day)
    records.push_back(
        Pass(lastGood + day * kDay - kHour, HistoryOutcome::BackupFolderMissing, false));
  BackupStanding standing = StandingOf(records);
  const int32_t days = 3;
  std::optional<int64_t> warned;
  std::vector<int64_t> warnings;
  // The monitor looks every hour for six days.
  for (int64_t now = lastGood; now <= lastGood + 6 * kDay; now += kHour) {
    // Warned starts empty and holds the last warning; the first comes at exactly three days and
    // each later one waits a full day after it, giving four over six days of hourly checks.
    if (!OverdueWarningDue(standing, days, now, warned)) continue;
    warned = now;
    warnings.push_back(now);
  }
  ASSERT_EQ(warnings.size(), 4u);  // days 3, 4, 5 and 6
  EXPECT_EQ(warnings[0], lastGood + 3 * kDay);
  for (size_t i = 1; i < warnings.size(); ++i) EXPECT_EQ(warnings[i] - warnings[i - 1], kDay);
  // The reason comes from the last pass, here a missing folder, and the count is whole days, so
  // four days and five seconds reads 4 days.
  EXPECT_EQ(OverdueText(standing, lastGood + 4 * kDay + 5),
            "No complete backup for 4 days: the backup folder F:\\Backup was missing.");

  // A complete pass taken into the existing standing ends the overdue state without rebuilding it
  // from the records.
  TakeRecord(standing, Pass(lastGood + 6 * kDay + kHour, HistoryOutcome::Complete, true));
  for (int64_t now = lastGood + 6 * kDay + kHour; now <= lastGood + 8 * kDay; now += kHour)
    EXPECT_FALSE(OverdueWarningDue(standing, days, now, warned)) << now;
}

TEST(BackupStateTest, OverdueCases) {
  struct Case {
    const char* name;
    std::vector<HistoryRecord> records;
    int32_t days;
    int64_t now;
    bool overdue;
  };
  // Days of 0 turns the check off, the boundary is inclusive (exactly days later is overdue, one
  // second sooner is not), and with no complete pass the wait is measured from the pass on record.
  const Case cases[] = {
      {"empty history", {}, 3, kMidnight + 100 * kDay, false},
      {"turned off",
       {Pass(kMidnight, HistoryOutcome::Complete, true)},
       0,
       kMidnight + 100 * kDay,
       false},
      {"one second short",
       {Pass(kMidnight, HistoryOutcome::Complete, true)},
       3,
       kMidnight + 3 * kDay - 1,
       false},
      {"never complete, first pass long ago",
       {Pass(kMidnight, HistoryOutcome::WithFailures, false)},
       3,
       kMidnight + 3 * kDay,
       true},
      {"never complete, first pass recent",
       {Pass(kMidnight, HistoryOutcome::WithFailures, false)},
       3,
       kMidnight + kDay,
       false},
      {"one day", {Pass(kMidnight, HistoryOutcome::Complete, true)}, 1, kMidnight + kDay, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OverdueSince(StandingOf(c.records), c.days, c.now).has_value(), c.overdue) << c.name;
}

TEST(BackupStateTest, AWarningFromAClockSetBackIsDueAgain) {
  BackupStanding standing = StandingOf({Pass(kMidnight, HistoryOutcome::Complete, true)});
  int64_t now = kMidnight + 5 * kDay;
  // A warning an hour ago blocks another; one stamped in the future, as after the clock was set
  // back, does not.
  EXPECT_FALSE(OverdueWarningDue(standing, 3, now, now - kHour));
  EXPECT_TRUE(OverdueWarningDue(standing, 3, now, now + 10 * kDay));
}

}  // namespace
}  // namespace tv
