#pragma once
// What the Backup history window shows of the records: one row per pass or restore, newest first,
// the chosen record's details, and the backup's state in words above them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/backup_state.h"
#include "history/history.h"

namespace tv {

// The list's columns, in order.
enum class HistoryColumn { Date, Outcome, FilesCopied, Failures, Duration };
inline constexpr size_t kHistoryColumns = 5;
// Their headings.
inline constexpr std::array<const char*, kHistoryColumns> kHistoryHeadings = {
    "Date", "Outcome", "Files copied", "Failures", "Duration"};

struct HistoryRow {
  std::array<std::string, kHistoryColumns> cells;
  size_t record = 0;  // its record's place in the records as read (oldest first)
};

// "4 s", "2 min 5 s", "1 h 3 min": how long a pass took (0 s for a clock set back meanwhile).
std::string DurationText(int64_t seconds);

// "Complete", "Not all backed up", "Stopped", "Backup folder missing"; a restore says so:
// "Restore: complete".
std::string OutcomeText(const HistoryRecord& record);

// The rows of records (oldest first, as read), newest first.
std::vector<HistoryRow> HistoryRows(const std::vector<HistoryRecord>& records,
                                    const LocalTimeFunction& local);

// The chosen record in lines: what it was and what started it, the backup folder, the counts,
// the versions kept and removed, why it stopped, and its first failures with their reasons.
std::vector<std::string> HistoryDetails(const HistoryRecord& record,
                                        const LocalTimeFunction& local);

// The line at the top: "Last complete backup: today at 14:02 (3 hours ago)", and when the last
// pass left the backup incomplete since, why ("The last backup had 3 failures.") on a second line.
std::string HistoryStateText(const std::vector<HistoryRecord>& records, int64_t now,
                             const LocalTimeFunction& local);

}  // namespace tv
