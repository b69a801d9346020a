/*
 * Tests the Settings dialog's logic with no window behind it. It covers reading the period text
 * under the locale's decimal separator, mapping backup modes to option numbers and arrow moves,
 * building the unexpected-error text, and the OK handler that checks path, mode and period in
 * turn. The OK handler reaches the user only through a SettingsDialogPort and the disk only
 * through a PathChecker. Fakes of both record every beep, box, focus, close and question in order.
 * The record's fields after each case show what was stored before the first failure stopped OK.
 */
#include "ui/settings_logic.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace tv {
namespace {

// Halves round to even, so 1.5 and 2.5 both give 2, while 2.51 gives 3. A result of zero or less
// fails with code 6, as does one past the 32-bit maximum. For example, "2147483647.5" rounds to
// the even 2147483648 and overflows. Text that does not parse fails with code 13. Surrounding
// blanks and a leading plus are accepted, and "3." reads as 3. A leading separator parses, but
// ".5" rounds to 0 and so fails with code 6.
TEST(ConvertPeriod, ReadsLocaleNumbersRoundingHalvesToEven) {
  struct Case {
    const char* text;
    const char* separator;
    // Compared only when failureCode is 0, since a failed conversion's value is not checked.
    int64_t value;
    int failureCode;  // 0: converted
  };
  const Case cases[] = {
      {"60", ".", 60, 0},
      {"1.5", ".", 2, 0},
      {"2.5", ".", 2, 0},
      {"2.51", ".", 3, 0},
      {"1.5", ".", 2, 0},
      {"0.5", ".", 0, 6},  // no period: a schedule of 0 would back up every second
      {"-2.5", ".", 0, 6},
      {"-3", ".", 0, 6},
      {"0", ".", 0, 6},
      {"1", ".", 1, 0},
      {"+7", ".", 7, 0},
      {"  12 ", ".", 12, 0},
      {"\t5\t", ".", 5, 0},
      {".5", ".", 0, 6},
      {"  .51", ".", 1, 0},
      {"3.", ".", 3, 0},
      {"1,5", ",", 2, 0},
      {"2,5", ",", 2, 0},
      {"1.5", ",", 0, 13},  // not this locale's separator
      {"abc", ".", 0, 13},
      {"1a", ".", 0, 13},
      {"1 2", ".", 0, 13},
      {"", ".", 0, 13},
      {"   ", ".", 0, 13},
      {"-", ".", 0, 13},
      {".", ".", 0, 13},
      {"2147483647", ".", 2147483647, 0},

      {"2147483647.5", ".", 0, 6},
      {"2147483648", ".", 0, 6},
      {"-2147483649", ".", 0, 6},
      {"-99999999999999999999999", ".", 0, 6},
      {"99999999999999999999999", ".", 0, 6},
      {"000000000000000000000042", ".", 42, 0},
  };
  for (const auto& c : cases) {
    NumberConversion result = ConvertPeriod(c.text, c.separator);
    if (c.failureCode == 0) {
      EXPECT_FALSE(result.failure) << '"' << c.text << '"';
      EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the optional failure. A case
      // that wrongly converts ends the whole test here, and the cases after it are not run.
      ASSERT_TRUE(result.failure) << '"' << c.text << '"';
      EXPECT_EQ(result.failure->code, c.failureCode) << '"' << c.text << '"';
    }
  }
}

// Options are numbered 1 to 3 in mode order, and only the Schedule option enables the period box.
// TagFor gives the option number as decimal text.
TEST(SettingsOptions, ScheduleAloneEnablesThePeriodAndTagNamesTheOption) {
  EXPECT_EQ(OptionForMode(BackupMode::Quick), 1);
  EXPECT_EQ(OptionForMode(BackupMode::Schedule), 2);
  EXPECT_EQ(OptionForMode(BackupMode::Immediately), 3);
  EXPECT_FALSE(PeriodEnabledFor(1));
  EXPECT_TRUE(PeriodEnabledFor(2));
  EXPECT_FALSE(PeriodEnabledFor(3));
  EXPECT_EQ(TagFor(3), "3");
}

TEST(SettingsOptions, ArrowsMoveRoundTheThreeOptions) {
  // Each triple is option, step and expected neighbour. Stepping past either end wraps round, so
  // 3+1 gives 1 and 1-1 gives 3.
  const int cases[][3] = {{1, 1, 2}, {2, 1, 3}, {3, 1, 1}, {1, -1, 3}, {2, -1, 1}, {3, -1, 2}};
  for (const auto& [option, step, next] : cases)
    EXPECT_EQ(NeighbourOption(option, step), next) << option << " " << step;
}

// The expected text is a fixed opening sentence, then "Error <code>: <description>", then the
// administrator tail. Overflow's failure is code 6.
TEST(UnexpectedError, TextCarriesCodeAndDescription) {
  EXPECT_EQ(UnexpectedErrorText(TypeMismatch()),
            "An unexpected error has occurred.\n\nError 13: Type mismatch\r\rIf this problem "
            "persists, contact the System Administrator.");
  EXPECT_EQ(Overflow(), (Failure{6, "Overflow"}));
}

// Turns each dialog call into one string in call order, so a case can compare the whole exchange
// at once. AskYesNo answers with `yes`, which is true unless a case sets it.
class FakePort : public SettingsDialogPort {
 public:
  void Beep() override { events.push_back("beep"); }
  void ShowBox(std::string_view text, BoxIcon icon) override {
    events.push_back((icon == BoxIcon::kStop ? "stop: " : "exclamation: ") + std::string(text));
  }
  void FocusPathBox() override { events.push_back("focus path"); }
  void CloseDialog() override { events.push_back("close"); }
  bool AskYesNo(std::string_view text) override {
    events.push_back("ask: " + std::string(text));
    return yes;
  }
  std::vector<std::string> events;
  bool yes = true;
};

// Answers each Check with the preset result and records every path it was asked about or asked to
// make.
class FakeChecker : public PathChecker {
 public:
  PathCheckResult Check(std::string_view path) override {
    checked.emplace_back(path);
    return result;
  }
  std::optional<Failure> CreateFolder(std::string_view path) override {
    made.emplace_back(path);
    // A successful create turns later checks into passes, so a check made after creating finds the
    // new folder.
    if (!createFails) result = {PathCheckResult::kPasses, {}};
    return createFails;
  }
  PathCheckResult result{PathCheckResult::kPasses, {}};
  std::vector<std::string> checked;
  std::vector<std::string> made;
  std::optional<Failure> createFails;
};

// The common end of every unexpected-error box, added to each expected stop message below.
const char kErrorTail[] = "\r\rIf this problem persists, contact the System Administrator.";

// One press of OK: the typed fields, what the path check reports, the expected exchange with the
// user, and the record afterwards.
struct OkCase {
  const char* name;
  SettingsFields fields;
  PathCheckResult check;
  std::vector<std::string> events;
  std::string path;  // the record after OK
  BackupMode type;
  int32_t freq;
};

// The path is checked first. An empty path beeps, warns and focuses the path box without calling
// the checker. A check failure gives a stop box and no focus. Path and mode are stored before the
// period is converted, so a bad period keeps the new path and mode but leaves the period at 60.
// The path is stored as typed, blanks included. With "," as separator, "1,5" rounds to 2.
TEST(SettingsOk, ChecksThenStoresPathTypeAndPeriodInOrder) {
  const std::string error = "stop: An unexpected error has occurred.\n\nError ";
  const PathCheckResult passes{PathCheckResult::kPasses, {}};
  const OkCase cases[] = {
      {"good values",
       {" D:\\Backup\\ ", "2", "1,5"},
       passes,
       {"close"},
       " D:\\Backup\\ ",
       BackupMode::Schedule,
       2},
      {"empty path",
       {"", "2", "5"},
       passes,
       {"beep",
        "exclamation: Backup path cannot be left empty. Enter a valid backup path or click "
        "cancel.",
        "focus path"},
       "old",
       BackupMode::Quick,
       60},
      {"path naming nothing",
       {"D:\\Nope", "2", "5"},
       {PathCheckResult::kFails, {}},
       {"beep", "exclamation: D:\\Nope is an invalid back up path.", "focus path"},
       "old",
       BackupMode::Quick,
       60},
      {"search not possible",
       {"A:\\", "2", "5"},
       {PathCheckResult::kFailure, {21, "The device is not ready."}},
       {"beep", error + "21: The device is not ready." + kErrorTail},
       "old",
       BackupMode::Quick,
       60},
      {"period letters: path and mode already stored",
       {"D:\\B", "3", "ab"},
       passes,
       {"beep", error + "13: Type mismatch" + kErrorTail},
       "D:\\B",
       BackupMode::Immediately,
       60},
      {"period empty",
       {"D:\\B", "1", ""},
       passes,
       {"beep", error + "13: Type mismatch" + kErrorTail},
       "D:\\B",
       BackupMode::Quick,
       60},
      {"period out of range",
       {"D:\\B", "2", "9999999999"},
       passes,
       {"beep", error + "6: Overflow" + kErrorTail},
       "D:\\B",
       BackupMode::Schedule,
       60},
      {"negative period refused",
       {"D:\\B", "2", "-3"},
       passes,
       {"beep", error + "6: Overflow" + kErrorTail},
       "D:\\B",
       BackupMode::Schedule,
       60},
      {"zero period refused",
       {"D:\\B", "1", "0"},
       passes,
       {"beep", error + "6: Overflow" + kErrorTail},
       "D:\\B",
       BackupMode::Quick,
       60},
  };
  for (const auto& c : cases) {
    // Starting values of "old", Quick and 60 let each case tell a stored field from an untouched
    // one.
    SettingsRecord record;
    record.backUpPath = "old";
    record.backUpType = BackupMode::Quick;
    record.backUpFreq = 60;
    FakeChecker checker;
    checker.result = c.check;
    FakePort port;
    bool closed = SettingsOk(c.fields, ",", checker, port, record);
    EXPECT_EQ(port.events, c.events) << c.name;
    // SettingsOk reports true only when the exchange ended in closing the dialog.
    EXPECT_EQ(closed, c.events == std::vector<std::string>{"close"}) << c.name;
    EXPECT_EQ(record.backUpPath, c.path) << c.name;
    EXPECT_EQ(record.backUpType, c.type) << c.name;
    EXPECT_EQ(record.backUpFreq, c.freq) << c.name;
    // A non-empty path is checked exactly once, as typed, and nothing is created when the check
    // passes or fails outright.
    if (!c.fields.path.empty()) {
      EXPECT_EQ(checker.checked, std::vector<std::string>{c.fields.path}) << c.name;
      EXPECT_TRUE(checker.made.empty()) << c.name;
    } else {
      EXPECT_TRUE(checker.checked.empty()) << c.name;
    }
  }
}

// For a missing folder whose parent exists, OK asks first. Yes creates the folder and closes the
// dialog, and no returns to the path box. With no parent, the user gets a plain warning and is
// never asked. A failed create shows the failure's description and leaves the path unstored.
TEST(SettingsOk, AMissingFolderIsToldAndMadeOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* name;
    bool parentExists;
    bool yes;
    std::optional<Failure> createFails;
    std::vector<std::string> events;
    std::vector<std::string> made;
    std::string path;  // the record after OK
  };
  const std::string ask = "ask: c:\\BackUp does not exist.\n\nCreate it?";
  const Case cases[] = {
      {"made", true, true, std::nullopt, {ask, "close"}, {"c:\\BackUp"}, "c:\\BackUp"},
      {"not wanted", true, false, std::nullopt, {ask, "focus path"}, {}, "old"},
      {"no parent",
       false,
       true,
       std::nullopt,
       {"beep", "exclamation: c:\\BackUp does not exist.", "focus path"},
       {},
       "old"},
      {"making fails",
       true,
       true,
       Failure{5, "Access is denied."},
       {ask, "beep", "exclamation: c:\\BackUp could not be created: Access is denied.",
        "focus path"},
       {"c:\\BackUp"},
       "old"},
  };
  for (const auto& c : cases) {
    SettingsRecord record;
    record.backUpPath = "old";
    FakeChecker checker;
    // The third member marks whether the missing folder's parent exists.
    checker.result = {PathCheckResult::kMissing, {}, c.parentExists};
    checker.createFails = c.createFails;
    FakePort port;
    port.yes = c.yes;
    // A valid mode and period with "." as separator, so the cases differ only in how the missing
    // folder is handled.
    SettingsOk({"c:\\BackUp", "3", "60"}, ".", checker, port, record);
    EXPECT_EQ(port.events, c.events) << c.name;
    EXPECT_EQ(checker.made, c.made) << c.name;
    EXPECT_EQ(record.backUpPath, c.path) << c.name;
  }
}

}  // namespace
}  // namespace tv
