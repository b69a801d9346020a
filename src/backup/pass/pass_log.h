#pragma once
// The lines that tell the user what a pass did: one for the pass, one for each failure.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/pass/pass_report.h"
#include "common/clock_time.h"
#include "common/text.h"

namespace tv {

// What went wrong, in words ("Could not copy").
std::string_view FailureKindText(FailureKind kind);

// Why a pass ended before its end: "the program was closed", "the session ended", "the backup
// folder could no longer be reached"; empty for a pass that ran to its end.
std::string StopReasonText(const PassReport& report);

// "Backup started 2026-12-13 04:20:01, took 4 s: 12 folders and 340 files seen, 5 files copied,
// 2 failures."; for a pass that ended early: "Backup stopped after 2 s (the program was closed):
// 1512 files copied, the rest left for the next backup."
std::string PassLine(const PassReport& report, const ClockTime& started);

// "412 files in C:\Docs changed at once. Their previous versions are kept: Restore files gets
// them back."
std::string MassChangeText(const MassChange& change);

// "Could not copy: C:\Docs\a.txt (error 5: Access is denied.)"; the parenthesis only with an
// error code.
std::string FailureLine(const PassFailure& failure, std::string_view errorText);

// The system's text for an error code.
using ErrorTextFunction = std::function<std::string(uint32_t error)>;

// At most this many failure lines per pass, then one line with the number left out: one pass
// must not push everything else out of a log that is kept small.
inline constexpr size_t kMaxFailureLines = 1000;

// The pass line, the mass change when there was one, the notes, then the failure lines.
std::vector<std::string> PassLogLines(const PassReport& report, const ClockTime& started,
                                      const ErrorTextFunction& errorText);

}  // namespace tv
