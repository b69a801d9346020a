#pragma once
// The settings dialog's rules: option buttons and Tag, number conversion, the OK handler.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tv {

// A failure caught by the OK handler, reported by the generic error box.
struct Failure {
  int code = 0;
  std::string description;
  bool operator==(const Failure&) const = default;
};
Failure TypeMismatch();  // a text that is not a number
Failure Overflow();      // a number outside the target's range

// "An unexpected error has occurred." with the failure's code and description.
std::string UnexpectedErrorText(const Failure& failure);

struct NumberConversion {
  int64_t value = 0;
  std::optional<Failure> failure;
};
// Reads a number typed in the user's locale: blanks around it ignored, an optional sign, digits
// with an optional fraction after decimalSeparator, rounded to the nearest integer with halves
// going to the even one. Anything else is a type mismatch; a result outside [lo, hi] overflows.
NumberConversion ConvertNumber(std::string_view text, std::string_view decimalSeparator, int64_t lo,
                               int64_t hi);
// The period box's text as minutes: a 32-bit signed integer of at least kMinPeriod (0 would back up
// every second, less never).
NumberConversion ConvertPeriod(std::string_view text, std::string_view decimalSeparator);

// The option buttons: index 1 Quick, 2 Schedule, 3 Immediately, the modes' own numbers.
inline constexpr int kFirstOption = static_cast<int>(BackupMode::Quick);
inline constexpr int kLastOption = static_cast<int>(BackupMode::Immediately);
// The option Load selects for the mode.
int OptionForMode(BackupMode mode);
// The period box is enabled only while Schedule is selected.
bool PeriodEnabledFor(int option);
// Tag holds the index of the option clicked last, as decimal text.
std::string TagFor(int option);
// The option an arrow key moves to: step +1 or -1, wrapping round the three.
int NeighbourOption(int option, int step);

enum class BoxIcon { kExclamation, kStop };

// What the OK handler needs of the dialog around it.
class SettingsDialogPort {
 public:
  virtual ~SettingsDialogPort() = default;
  virtual void Beep() = 0;
  virtual void ShowBox(std::string_view text, BoxIcon icon) = 0;
  virtual void FocusPathBox() = 0;
  virtual void CloseDialog() = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(std::string_view text) = 0;
};

// The backup path check: passes, fails, or could not be carried out (a failure of OK).
// kMissing: nothing is at the path; parentExists tells whether it could be made there.
struct PathCheckResult {
  enum Outcome { kPasses, kFails, kFailure, kMissing } outcome = kFails;
  Failure failure;
  bool parentExists = false;
};
class PathChecker {
 public:
  virtual ~PathChecker() = default;
  virtual PathCheckResult Check(std::string_view path) = 0;
  // Makes the folder (its parent exists); the reason when it could not.
  virtual std::optional<Failure> CreateFolder(std::string_view path) = 0;
};

// The generic error box: the default beep, then the stop box.
void ShowUnexpectedError(SettingsDialogPort& port, const Failure& failure);

// The dialog's texts when OK is pressed.
struct SettingsFields {
  std::string path;    // Text1
  std::string tag;     // Tag
  std::string period;  // Text2
};
// The OK handler: checks the path (a folder that does not exist is refused with that reason, and
// made when the user says so and its parent exists; nothing else ever makes it), then stores
// BackUpPath, BackUpType and BackUpFreq in that order and closes the dialog. A failure ends it
// where it happened: what was stored before stays stored and the dialog stays open. Returns true
// when the dialog was closed.
bool SettingsOk(const SettingsFields& fields, std::string_view decimalSeparator,
                PathChecker& checker, SettingsDialogPort& port, SettingsRecord& record);

}  // namespace tv
