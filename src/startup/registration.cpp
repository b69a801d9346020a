#include "startup/registration.h"

#include <span>

namespace tv {

namespace {

constexpr char kMachineVerbPrefix[] = "Folder\\Shell\\";
constexpr char kUserVerbPrefix[] = "Software\\Classes\\Folder\\shell\\";

// Writes a group of values under one root: the first value's key (and its parents) is made
// first when asked, then every value; the first refusal ends the group.
uint32_t WriteGroup(RegistryWriter& registry, std::span<const RegistryValue> group,
                    const std::string* keyToCreate, std::string& refusedKey) {
  if (keyToCreate) registry.CreateKey(group.front().root, *keyToCreate);
  for (const auto& value : group) {
    if (uint32_t status = registry.SetString(value); status != 0) {
      refusedKey = RegistryPath(value.root, value.key);
      return status;
    }
  }
  return 0;
}

// The machine-wide group first; where it is refused, the per-user copy. The machine-wide
// keys' creation is left unchecked, as the writes that follow tell whether they are usable.
WrittenTo WriteWithFallback(RegistryWriter& registry, std::span<const RegistryValue> group,
                            const std::string* machineKeyToCreate, const std::string& what,
                            std::vector<RegistrationFailure>& failures) {
  std::string refused;
  if (WriteGroup(registry, group, machineKeyToCreate, refused) == 0) return WrittenTo::MachineWide;
  std::vector<RegistryValue> perUser;
  for (const auto& value : group) perUser.push_back(PerUserValue(value));
  // The per-user keys may be missing on a fresh profile: make the deepest one, with parents.
  const std::string& deepest = perUser.back().key;
  if (uint32_t status = registry.CreateKey(RegistryRoot::CurrentUser, deepest); status != 0) {
    failures.push_back({what, RegistryPath(RegistryRoot::CurrentUser, deepest), status});
    return WrittenTo::Nowhere;
  }
  if (uint32_t status = WriteGroup(registry, perUser, nullptr, refused); status != 0) {
    failures.push_back({what, refused, status});
    return WrittenTo::Nowhere;
  }
  return WrittenTo::PerUser;
}

}  // namespace

std::vector<RegistryValue> ShellIntegrationValues(const std::string& productName,
                                                  const std::string& appPath,
                                                  const std::string& exeName) {
  const std::string verbKey = kMachineVerbPrefix + productName;
  const std::string quotedExe = "\"" + appPath + exeName + ".exe\"";
  return {
      {RegistryRoot::ClassesRoot, verbKey, "", "&Add to list of folders to backup"},
      {RegistryRoot::ClassesRoot, verbKey + "\\command", "", quotedExe + " /a:%1"},
      {RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", productName,
       quotedExe + " /b"},
  };
}

std::vector<RegistryValue> RestoreVerbValues(const std::string& productName,
                                             const std::string& appPath,
                                             const std::string& exeName) {
  const std::string verbKey = kMachineVerbPrefix + productName + "Restore";
  const std::string quotedExe = "\"" + appPath + exeName + ".exe\"";
  return {
      {RegistryRoot::ClassesRoot, verbKey, "", "Restore from &backup"},
      {RegistryRoot::ClassesRoot, verbKey + "\\command", "", quotedExe + " /restore:%1"},
  };
}

WrittenTo WriteRestoreVerb(RegistryWriter& registry, const std::vector<RegistryValue>& values,
                           std::vector<RegistrationFailure>& failures) {
  if (values.size() != 2) return WrittenTo::Nowhere;
  return WriteWithFallback(registry, values, &values[1].key, "restore folder verb", failures);
}

RegistryValue PerUserValue(const RegistryValue& value) {
  RegistryValue perUser = value;
  perUser.root = RegistryRoot::CurrentUser;
  // The classes root is the merged view of the machine's and the user's classes; the user's
  // part lives under Software\Classes. The Run key has the same path in both hives.
  if (value.root == RegistryRoot::ClassesRoot && value.key.starts_with(kMachineVerbPrefix))
    perUser.key = kUserVerbPrefix + value.key.substr(sizeof(kMachineVerbPrefix) - 1);
  else if (value.root == RegistryRoot::ClassesRoot)
    perUser.key = "Software\\Classes\\" + value.key;
  return perUser;
}

RegistrationResult WriteShellIntegration(RegistryWriter& registry,
                                         const std::vector<RegistryValue>& values) {
  RegistrationResult result;
  if (values.size() != 3) return result;
  std::span<const RegistryValue> all(values);
  // Creating the command key also makes the verb key above it.
  result.verb =
      WriteWithFallback(registry, all.first(2), &values[1].key, "folder verb", result.failures);
  result.logon =
      WriteWithFallback(registry, all.subspan(2), nullptr, "logon start", result.failures);
  return result;
}

std::string RegistryPath(RegistryRoot root, const std::string& key) {
  const char* name = root == RegistryRoot::ClassesRoot    ? "HKEY_CLASSES_ROOT"
                     : root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE"
                                                          : "HKEY_CURRENT_USER";
  return std::string(name) + "\\" + key;
}

std::string RegistrationFailureText(const RegistrationFailure& failure) {
  return "Could not register the " + failure.what + ": writing " + failure.location +
         " failed with error " + std::to_string(failure.error) + ".";
}

}  // namespace tv
