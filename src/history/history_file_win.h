#pragma once
// The history's file: %LOCALAPPDATA%\Marrowick\Tessvale\Backup history.txt, beside the log. A
// named lock among the program's processes in the session keeps an append from coming between
// the read and the rename of a trim.
#include <string>

#include "history/history.h"

namespace tv::win {

class HistoryFileWin : public HistoryFile {
 public:
  // path: the file; the default is the one beside the log.
  explicit HistoryFileWin(std::wstring path = DefaultPath());

  std::optional<std::string> ReadAll() override;
  bool Append(std::string_view text) override;
  bool Rewrite(const std::function<std::string(std::string_view current)>& rewrite) override;

  // Empty when the local application data folder is unknown.
  static std::wstring DefaultPath();
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

// The seconds since 1970 (UTC) now.
int64_t UnixNow();

// Adds one record to the history beside the log, as AppendLogLines adds to the log: for work
// that is rare (a restore) and has no History of its own at hand. Never fails the caller.
void AddToHistory(const HistoryRecord& record);

}  // namespace tv::win
