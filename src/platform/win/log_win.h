#pragma once
// The user's log: %LOCALAPPDATA%\Marrowick\Tessvale\Tessvale.log, UTF-8, one line per event.
// Writing it never stops the caller: a log that cannot be written is passed over.
#include <string>
#include <string_view>

namespace tv::win {

// The log file's full path (empty when the local application data folder is unknown).
std::wstring LogFilePath();

// Appends one line (no line break in it), stamped with the local date and time.
void AppendLogLine(std::string_view utf8Line);

}  // namespace tv::win
