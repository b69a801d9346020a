/*
 * Copies the Leave out fields between the settings record and LeaveOutChoices one by one, and
 * checks a pattern before appending it. Also maps a "Keep older versions" index to a KeepVersions
 * value through kKeepVersionsOrder, whose entries must match kKeepVersionsTexts position by
 * position.
 */
#include "ui/leave_out_list.h"

#include <algorithm>

#include "backup/leave_out/leave_out.h"
#include "common/text.h"

namespace tv {

namespace {
constexpr KeepVersions kKeepVersionsOrder[] = {KeepVersions::Month, KeepVersions::Year,
                                               KeepVersions::Forever, KeepVersions::Off};
}  // namespace

LeaveOutChoices ChoicesOf(const SettingsRecord& record) {
  return {record.leaveOutPatterns, record.leaveOutSystem, record.leaveOutHidden};
}

void StoreChoices(const LeaveOutChoices& choices, SettingsRecord& record) {
  record.leaveOutPatterns = choices.patterns;
  record.leaveOutSystem = choices.leaveOutSystem;
  record.leaveOutHidden = choices.leaveOutHidden;
}

std::optional<std::string> AddPattern(LeaveOutChoices& choices, std::string_view typed) {
  std::string pattern(TrimBlanks(typed));
  // A pattern LeaveOutPatternProblem objects to is refused before duplicates are checked, and the
  // message names the trimmed text.
  if (std::string problem = LeaveOutPatternProblem(pattern); !problem.empty())
    return "\"" + pattern + "\" cannot be used. " + problem;
  // Case is ignored, so "*.TMP" is refused when "*.tmp" is listed.
  if (std::any_of(choices.patterns.begin(), choices.patterns.end(),
                  [&](const std::string& p) { return EqualsIgnoringCase(p, pattern); }))
    return "\"" + pattern + "\" is already in the list.";
  choices.patterns.push_back(std::move(pattern));
  return std::nullopt;
}

int KeepVersionsIndex(KeepVersions keep) {
  auto at = std::find(std::begin(kKeepVersionsOrder), std::end(kKeepVersionsOrder), keep);
  // A value missing from the table shows at the default's position.
  if (at == std::end(kKeepVersionsOrder)) return KeepVersionsIndex(kDefaultKeepVersions);
  return static_cast<int>(at - std::begin(kKeepVersionsOrder));
}

KeepVersions KeepVersionsAt(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kKeepVersionsOrder)))
    return kDefaultKeepVersions;
  return kKeepVersionsOrder[index];
}

}  // namespace tv
