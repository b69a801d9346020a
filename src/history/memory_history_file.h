#pragma once
// A history file held in memory: for tests and for runs away from Windows. Append ends a line
// cut short first, as the Windows file does.
#include <string>

#include "history/history.h"

namespace tv {

class MemoryHistoryFile : public HistoryFile {
 public:
  std::optional<std::string> ReadAll() override { return text; }
  bool Append(std::string_view more) override {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += more;
    ++appends;
    return true;
  }
  bool Rewrite(const std::function<std::string(std::string_view)>& rewrite) override {
    text = rewrite(text);
    ++rewrites;
    return true;
  }

  std::string text;
  int appends = 0;
  int rewrites = 0;
};

}  // namespace tv
