#pragma once
// The settings dialog's view of the file system and the user's locale.
#include <optional>
#include <string>
#include <string_view>

#include "ui/settings_logic.h"

namespace tv::ui {

// The path taken as a search pattern: passes when it finds an entry that is neither hidden nor
// system; "." and ".." of a path ending in a backslash count as folders. A search the file
// system cannot carry out (a drive not ready, access denied) is a failure.
PathCheckResult CheckBackUpPath(std::string_view path);

// Makes one folder; the system's reason when it could not.
std::optional<Failure> CreateBackUpFolder(std::string_view path);

class DiskPathChecker : public PathChecker {
 public:
  PathCheckResult Check(std::string_view path) override { return CheckBackUpPath(path); }
  std::optional<Failure> CreateFolder(std::string_view path) override {
    return CreateBackUpFolder(path);
  }
};

// The user's decimal separator, "." when the locale gives none.
std::string UserDecimalSeparator();

}  // namespace tv::ui
