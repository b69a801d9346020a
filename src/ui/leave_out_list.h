#pragma once
// The Leave out dialog's rules, without Windows: the list it edits, Add, Remove and "Restore
// defaults", and the "Keep older versions" choice of the settings dialog.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tv {

// What the Leave out dialog edits; the settings dialog stores it into the record on OK.
struct LeaveOutChoices {
  std::vector<std::string> patterns = DefaultLeaveOutPatterns();
  bool leaveOutSystem = kDefaultLeaveOutSystem;
  bool leaveOutHidden = kDefaultLeaveOutHidden;
  bool operator==(const LeaveOutChoices&) const = default;
};
LeaveOutChoices ChoicesOf(const SettingsRecord& record);
void StoreChoices(const LeaveOutChoices& choices, SettingsRecord& record);

// Adds a typed pattern (blanks around it dropped) at the end of the list. Returns the message
// that refuses it (unusable, or already in the list), or nothing once it is added.
std::optional<std::string> AddPattern(LeaveOutChoices& choices, std::string_view typed);

// The "Keep older versions" choices in the order shown: a month, a year, forever, off.
inline constexpr const char* kKeepVersionsTexts[] = {"For a month", "For a year", "Forever", "Off"};
int KeepVersionsIndex(KeepVersions keep);
KeepVersions KeepVersionsAt(int index);  // an index out of range gives the default

}  // namespace tv
