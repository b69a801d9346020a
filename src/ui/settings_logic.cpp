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

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t CountDigits(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i - from;
}

// Adds the rounding step of a fraction's digits, halves to even.
bool RoundsUp(std::string_view fraction, bool wholeIsOdd) {
  if (fraction.empty() || fraction[0] < '5') return false;
  if (fraction[0] > '5') return true;
  bool moreThanHalf = fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
  return moreThanHalf || wholeIsOdd;
}

}  // namespace

NumberConversion ConvertNumber(std::string_view text, std::string_view decimalSeparator, int64_t lo,
                               int64_t hi) {
  std::string_view number = TrimBlanks(text);
  bool negative = false;
  if (!number.empty() && (number[0] == '-' || number[0] == '+')) {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  size_t wholeDigits = CountDigits(number, 0);
  std::string_view whole = number.substr(0, wholeDigits);
  std::string_view fraction;
  std::string_view rest = number.substr(wholeDigits);
  if (!decimalSeparator.empty() && rest.starts_with(decimalSeparator)) {
    rest.remove_prefix(decimalSeparator.size());
    fraction = rest.substr(0, CountDigits(rest, 0));
    rest.remove_prefix(fraction.size());
  }
  if (!rest.empty() || (whole.empty() && fraction.empty())) return {0, TypeMismatch()};

  // Magnitudes beyond 64 bits are out of every range asked for here.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.size() > 18) return {0, Overflow()};
  int64_t magnitude = 0;
  for (char c : whole) magnitude = magnitude * 10 + (c - '0');
  if (RoundsUp(fraction, magnitude % 2 != 0)) ++magnitude;
  int64_t value = negative ? -magnitude : magnitude;
  if (value < lo || value > hi) return {0, Overflow()};
  return {value, std::nullopt};
}

NumberConversion ConvertPeriod(std::string_view text, std::string_view decimalSeparator) {
  return ConvertNumber(text, decimalSeparator, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max());
}

int OptionForMode(int16_t backUpType) {
  return backUpType >= kFirstOption && backUpType <= kLastOption ? backUpType : kQuick;
}

bool PeriodEnabledFor(int option) { return option == kSchedule; }

std::string TagFor(int option) { return std::to_string(option); }

int NeighbourOption(int option, int step) {
  constexpr int kCount = kLastOption - kFirstOption + 1;
  return kFirstOption + ((option - kFirstOption + step) % kCount + kCount) % kCount;
}

void ShowUnexpectedError(SettingsDialogPort& port, const Failure& failure) {
  port.Beep();
  port.ShowBox(UnexpectedErrorText(failure), BoxIcon::kStop);
}

namespace {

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
  if (check.outcome == PathCheckResult::kFails) {
    RejectPath(port, fields.path + " is an invalid back up path.");
    return false;
  }
  record.backUpPath = fields.path;

  // Tag is written by the program itself in decimal, so it needs no locale.
  NumberConversion mode = ConvertNumber(fields.tag, ".", std::numeric_limits<int16_t>::min(),
                                        std::numeric_limits<int16_t>::max());
  if (mode.failure) {
    ShowUnexpectedError(port, *mode.failure);
    return false;
  }
  record.backUpType = static_cast<int16_t>(mode.value);

  NumberConversion period = ConvertPeriod(fields.period, decimalSeparator);
  if (period.failure) {
    ShowUnexpectedError(port, *period.failure);
    return false;
  }
  record.backUpFreq = static_cast<int32_t>(period.value);

  port.CloseDialog();
  return true;
}

}  // namespace tv
