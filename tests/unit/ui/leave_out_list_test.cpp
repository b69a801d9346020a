/*
 * Tests the leave-out choices: adding a typed pattern or refusing it with a reason, moving choices
 * into a settings record and back, and mapping keep-versions values to and from their place in the
 * shown list.
 */
#include "ui/leave_out_list.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// The typed text is trimmed of surrounding spaces. Repeats are found without regard to case, and a
// refusal quotes the text exactly as typed. AddPattern returns no message when the pattern is
// added.
TEST(LeaveOutList, AddRefusesUnusableAndRepeatedPatternsWithAReason) {
  struct Case {
    std::string typed;
    std::string message;  // empty: added
  };
  LeaveOutChoices choices;
  choices.patterns = {"Thumbs.db"};
  for (const Case& c :
       std::vector<Case>{{"  node_modules\\ ", ""},
                         {"NODE_MODULES\\", "\"NODE_MODULES\\\" is already in the list."},
                         {"thumbs.DB", "\"thumbs.DB\" is already in the list."},
                         {"a/b", "\"a/b\" cannot be used. Separate folders with \\, not with /."},
                         {"", "\"\" cannot be used. The pattern is empty."},
                         {"*", "\"*\" cannot be used. This pattern would leave out everything."},
                         {"*.tmp", ""}}) {
    std::optional<std::string> refused = AddPattern(choices, c.typed);
    EXPECT_EQ(refused.value_or(""), c.message) << c.typed;
  }
  EXPECT_EQ(choices.patterns, (std::vector<std::string>{"Thumbs.db", "node_modules\\", "*.tmp"}));
}

TEST(LeaveOutList, ChoicesGoToTheRecordAndBack) {
  SettingsRecord record;
  LeaveOutChoices choices{{"a"}, false, true};
  StoreChoices(choices, record);
  EXPECT_EQ(ChoicesOf(record), choices);
  EXPECT_EQ(LeaveOutChoices{}, ChoicesOf(SettingsRecord{}));  // the defaults both ways
}

// The shown order puts Month at 0 and Off at 3. Indexes outside 0 to 3 give Year, and an unknown
// value gives Year's index, 1.
TEST(LeaveOutList, KeepVersionsShownInOrderAndOutOfRangeGivesTheDefault) {
  for (KeepVersions keep :
       {KeepVersions::Off, KeepVersions::Month, KeepVersions::Year, KeepVersions::Forever})
    EXPECT_EQ(KeepVersionsAt(KeepVersionsIndex(keep)), keep);
  EXPECT_EQ(KeepVersionsIndex(KeepVersions::Month), 0);
  EXPECT_EQ(KeepVersionsIndex(KeepVersions::Off), 3);
  EXPECT_EQ(std::string(kKeepVersionsTexts[KeepVersionsIndex(KeepVersions::Year)]), "For a year");
  EXPECT_EQ(KeepVersionsAt(-1), KeepVersions::Year);
  EXPECT_EQ(KeepVersionsAt(4), KeepVersions::Year);
  EXPECT_EQ(KeepVersionsIndex(static_cast<KeepVersions>(9)), 1);
}

}  // namespace
}  // namespace tv
