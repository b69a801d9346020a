/*
 * Writes the shell integration values and the restore verb through a writer that works on the
 * Windows registry, then logs every failure. Both writes share one failure list, which is walked
 * once at the end. Each writer call opens its own key handle and closes it before returning.
 */
#include <windows.h>

#include "common/identity.h"
#include "platform/win/handles_win.h"
#include "platform/win/log_win.h"
#include "platform/win/registry_value_win.h"
#include "platform/win/text_win.h"
#include "startup/registration.h"

namespace tv {

namespace {

// ClassesRoot and LocalMachine map to their hives. CurrentUser, and any value outside the enum,
// falls through to HKEY_CURRENT_USER.
HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::CurrentUser:
      break;
  }
  return HKEY_CURRENT_USER;
}

// The real registry. Keys are closed after each step.
class WinRegistryWriter : public RegistryWriter {
 public:
  // Creates the key, or opens it if it exists, and returns the status as a number (ERROR_SUCCESS
  // is 0). The handle closes on return, so the call only makes sure the key exists.
  uint32_t CreateKey(RegistryRoot root, const std::string& subkey) override {
    win::UniqueKey key;
    return RegCreateKeyExW(RootKey(root), win::Widen(subkey).c_str(), 0, nullptr, 0, KEY_WRITE,
                           nullptr, key.put(), nullptr);
  }

  uint32_t SetString(const RegistryValue& value) override {
    win::UniqueKey key;
    // Opens with KEY_SET_VALUE only. A key that does not exist fails here and nothing is written,
    // so CreateKey has to run first for a new key.
    LSTATUS status = RegOpenKeyExW(RootKey(value.root), win::Widen(value.key).c_str(), 0,
                                   KEY_SET_VALUE, key.put());
    if (status != ERROR_SUCCESS) return status;
    return win::SetStringValue(key.get(), {}, value.name, value.data);
  }
};

}  // namespace

void RegisterShellIntegration(const ProgramIdentity& id, const std::string& appPath) {
  WinRegistryWriter registry;
  RegistrationResult result =
      WriteShellIntegration(registry, ShellIntegrationValues(id.productName, appPath, id.exeName));
  WriteRestoreVerb(registry, RestoreVerbValues(id.productName, appPath, id.exeName),
                   result.failures);
  for (const auto& failure : result.failures) win::AppendLogLine(RegistrationFailureText(failure));
}

}  // namespace tv
