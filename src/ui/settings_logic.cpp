/*
 * Holds the settings dialog's rules apart from any window, so they run against two interfaces:
 * SettingsDialogPort for beeps, boxes, focus and closing, and PathChecker for the file system.
 * SettingsOk checks the backup path first, and may create the folder after asking. It then reads
 * the Tag and the period in turn, writing each into the record as soon as it is read. The dialog
 * closes only once all three are stored. Each rejection beeps before its box, and path problems
 * send focus back to the path box.
 */
#include "ui/settings_logic.h"

#include <limits>

#include "common/text.h"

namespace tv {

Failure TypeMismatch() { return {13, "Type mismatch"}; }
Failure Overflow() { return {6, "Overflow"}; }

std::string UnexpectedErrorText(const Failure& failure) {
  return "An unexpected error has occurred.\n\nError " + std::to_string(failure.code) + ": " +
         failure.description + "\r\rIf this problem persists, contact the System Administrator.";
}

NumberConversion ConvertNumber(std::string_view text, std::string_view decimalSeparator, int64_t lo,
                               int64_t hi) {
  std::string_view number = TrimBlanks(text);
  LeadingNumber read = ReadLeadingNumber(number, decimalSeparator);
  // A missing value or any text after the number is a mismatch: "12x" reads 12 with length 2 of 3,
  // so it is refused.
  if (!read.value || read.length != number.size()) return {0, TypeMismatch()};
  if (*read.value < lo || *read.value > hi) return {0, Overflow()};
  return {*read.value, std::nullopt};
}

NumberConversion ConvertPeriod(std::string_view text, std::string_view decimalSeparator) {
  return ConvertNumber(text, decimalSeparator, kMinPeriod, std::numeric_limits<int32_t>::max());
}

int OptionForMode(BackupMode mode) { return static_cast<int>(mode); }

bool PeriodEnabledFor(int option) { return option == static_cast<int>(BackupMode::Schedule); }

std::string TagFor(int option) { return std::to_string(option); }

int NeighbourOption(int option, int step) {
  constexpr int kCount = kLastOption - kFirstOption + 1;
  // The extra + kCount keeps the result non-negative, since % can give a negative remainder. With
  // options 1 to 3, option 1 and step -1 give ((1 - 1 - 1) % 3 + 3) % 3 = 2, so the result is
  // option 3.
  return kFirstOption + ((option - kFirstOption + step) % kCount + kCount) % kCount;
}

void ShowUnexpectedError(SettingsDialogPort& port, const Failure& failure) {
  port.Beep();
  port.ShowBox(UnexpectedErrorText(failure), BoxIcon::kStop);
}

namespace {

// Focus returns to the path box after the box is dismissed, so the user can correct the text at
// once.
void RejectPath(SettingsDialogPort& port, std::string_view message) {
  port.Beep();
  port.ShowBox(message, BoxIcon::kExclamation);
  port.FocusPathBox();
}

}  // namespace

bool SettingsOk(const SettingsFields& fields, std::string_view decimalSeparator,
                PathChecker& checker, SettingsDialogPort& port, SettingsRecord& record) {
  if (fields.path.empty()) {
    RejectPath(port,
               "Backup path cannot be left empty. Enter a valid backup path or click cancel.");
    return false;
  }
  PathCheckResult check = checker.Check(fields.path);
  if (check.outcome == PathCheckResult::kFailure) {
    ShowUnexpectedError(port, check.failure);
    return false;
  }
  if (check.outcome == PathCheckResult::kMissing) {
    if (!check.parentExists) {
      RejectPath(port, fields.path + " does not exist.");
      return false;
    }
    if (!port.AskYesNo(fields.path + " does not exist.\n\nCreate it?")) {
      port.FocusPathBox();
      return false;
    }
    if (std::optional<Failure> failure = checker.CreateFolder(fields.path)) {
      RejectPath(port, fields.path + " could not be created: " + failure->description);
      return false;
    }
    // The created folder goes through the same check as one that already existed.
    check = checker.Check(fields.path);
  }
  // Only the re-check after creation can still fail here; an existing path's failure was handled
  // above.
  if (check.outcome == PathCheckResult::kFailure) {
    ShowUnexpectedError(port, check.failure);
    return false;
  }
  // Anything else is refused, including a path still missing after it was created.
  if (check.outcome != PathCheckResult::kPasses) {
    RejectPath(port, fields.path + " is an invalid back up path.");
    return false;
  }
  // Stored before Tag and period are read, so a failure below leaves the new path in the record.
  record.backUpPath = fields.path;

  // Tag is written by the program itself in decimal, so it needs no locale.
  NumberConversion mode = ConvertNumber(fields.tag, ".", kFirstOption, kLastOption);
  if (mode.failure) {
    ShowUnexpectedError(port, *mode.failure);
    return false;
  }
  // The cast stays within the enum, because ConvertNumber bounded the value to
  // kFirstOption..kLastOption.
  record.backUpType = static_cast<BackupMode>(mode.value);

  NumberConversion period = ConvertPeriod(fields.period, decimalSeparator);
  if (period.failure) {
    ShowUnexpectedError(port, *period.failure);
    return false;
  }
  // The value fits, because ConvertPeriod caps it at the int32_t maximum.
  record.backUpFreq = static_cast<int32_t>(period.value);

  port.CloseDialog();
  return true;
}

}  // namespace tv
