#pragma once
// The folder verb and the logon entry the program writes for itself on every start.
#include <cstdint>
#include <string>
#include <vector>

#include "common/identity.h"

namespace tv {

enum class RegistryRoot { ClassesRoot, LocalMachine, CurrentUser };

struct RegistryValue {
  RegistryRoot root;
  std::string key;
  std::string name;  // empty: the key's default value
  std::string data;
};

// The three values, in the order they are written. The verb's command quotes the executable
// path, so a path with blanks cannot run another program (C:\Program.exe).
std::vector<RegistryValue> ShellIntegrationValues(const std::string& productName,
                                                  const std::string& appPath,
                                                  const std::string& exeName);

// The same value where the user's own profile keeps it: a user without the right to write the
// machine-wide keys (any user without elevation) still gets the verb and the logon start.
RegistryValue PerUserValue(const RegistryValue& machineWide);

// The registry as the registration sees it; results are the system's error codes (0: done).
class RegistryWriter {
 public:
  virtual ~RegistryWriter() = default;
  // Creates the key and any missing parent.
  virtual uint32_t CreateKey(RegistryRoot root, const std::string& key) = 0;
  // Writes a text value into an existing key.
  virtual uint32_t SetString(const RegistryValue& value) = 0;
};

// Where the verb (both its values) and the logon entry ended up.
enum class WrittenTo { MachineWide, PerUser, Nowhere };

struct RegistrationFailure {
  std::string what;      // "folder verb", "logon start"
  std::string location;  // the key that was refused
  uint32_t error = 0;
};

struct RegistrationResult {
  WrittenTo verb = WrittenTo::Nowhere;
  WrittenTo logon = WrittenTo::Nowhere;
  // One entry for each of the two that could be written nowhere: the per-user attempt's refusal.
  std::vector<RegistrationFailure> failures;
};

// Writes the values machine-wide as before; where one is refused, writes the group it belongs
// to (the verb's two values, or the logon value) per user instead.
RegistrationResult WriteShellIntegration(RegistryWriter& registry,
                                         const std::vector<RegistryValue>& values);

// The second folder verb, "Restore from backup", beside the first: its key's two values (the menu
// text, then the command that opens the Restore window at the folder).
std::vector<RegistryValue> RestoreVerbValues(const std::string& productName,
                                             const std::string& appPath,
                                             const std::string& exeName);
// Writes them as the first verb is written: machine-wide, or per user where that is refused. A
// failure to write them anywhere is added to failures.
WrittenTo WriteRestoreVerb(RegistryWriter& registry, const std::vector<RegistryValue>& values,
                           std::vector<RegistrationFailure>& failures);

// "HKEY_CURRENT_USER\Software\..."
std::string RegistryPath(RegistryRoot root, const std::string& key);
// The log line for a failure: what is missing, where, and the system's error code.
std::string RegistrationFailureText(const RegistrationFailure& failure);

// Writes them for the program at appPath (Windows side); a failure is logged.
void RegisterShellIntegration(const ProgramIdentity& id, const std::string& appPath);

}  // namespace tv
