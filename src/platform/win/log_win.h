#pragma once
// The user's log: %LOCALAPPDATA%\Marrowick\Tessvale\Tessvale.log, UTF-8, one line per event.
// Writing it never stops the caller: a log that cannot be written is passed over.
#include <span>
#include <string>
#include <string_view>

namespace tv::win {

// The log file's full path (empty when the local application data folder is unknown).
std::wstring LogFilePath();

// Appends one line (no line break in it), stamped with the local date and time.
void AppendLogLine(std::string_view utf8Line);

// Appends lines that belong together (a pass and its failures) in one write, so that the lines
// of another process never come between them.
void AppendLogLines(std::span<const std::string> utf8Lines);

// Opens the log for the user to read: with the program associated with .log files, or with
// Notepad where there is none (a fresh Windows or Wine may have none, and Wine then hands the
// file to a desktop program that may not be there). False when nothing could be started.
bool OpenLog();

// When an append would take the log past this size, the log becomes Tessvale.log.1 (replacing
// the one before) and a new log is started.
inline constexpr long long kLogRotateBytes = 1024 * 1024;

}  // namespace tv::win
