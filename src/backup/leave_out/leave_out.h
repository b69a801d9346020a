#pragma once
// What a pass leaves out: the user's patterns, the hidden and system switches, and the program's
// own temporary copies. A left-out file or folder is not listed further, not copied and not a
// failure; nothing already in the backup is ever removed because of it.
//
// Pattern syntax (case ignored; "*" any run of characters within a name, "?" one character):
//   name         a file or folder of that name anywhere ("~$*", "Thumbs.db", "*.tmp")
//   name\        folders only ("node_modules\")
//   C:\a\b       anchored to a drive: that path and everything below it
//   \\srv\s\c\   anchored to a network path
//   \a\b         anchored to each listed folder: <listed folder>\a\b and everything below it
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tv {

// Why a pattern cannot be used, as a sentence for the user; empty when it can.
std::string LeaveOutPatternProblem(std::string_view pattern);

class LeaveOut {
 public:
  // No patterns: the default switches and the program's own temporary copies alone.
  LeaveOut() = default;
  // The record's patterns and switches, with its folder list as the listed folders.
  explicit LeaveOut(const SettingsRecord& settings)
      : LeaveOut(settings.leaveOutPatterns, settings.leaveOutSystem, settings.leaveOutHidden,
                 settings.folderList) {}
  // Patterns that cannot be used are passed over (the dialog refuses them; a hand-edited
  // registry may still hold one). roots: the listed folders, for patterns that start with "\".
  LeaveOut(const std::vector<std::string>& patterns, bool leaveOutSystem, bool leaveOutHidden,
           std::vector<std::string> roots = {});

  // True when the item at the full path (a folder or a file) is left out: by a pattern that
  // matches it or a folder it lies in, by its attributes, or as a temporary copy.
  bool LeavesOut(std::string_view path, bool isFolder, bool hidden = false,
                 bool system = false) const;
  // The attribute switches alone.
  bool LeavesOutAttributes(bool hidden, bool system) const {
    return (system && leaveOutSystem_) || (hidden && leaveOutHidden_);
  }

 private:
  enum class Anchor { Anywhere, Absolute, Listed };
  struct Pattern {
    Anchor anchor = Anchor::Anywhere;
    std::vector<std::string> parts;  // case-folded names, the drive or "\\server" first
    bool foldersOnly = false;
  };
  bool Matches(const Pattern& pattern, const std::vector<std::string>& parts, bool isFolder) const;

  std::vector<Pattern> patterns_;
  std::vector<std::vector<std::string>> roots_;  // case-folded parts of each listed folder
  bool leaveOutSystem_ = kDefaultLeaveOutSystem;
  bool leaveOutHidden_ = kDefaultLeaveOutHidden;
};

}  // namespace tv
