#include <windows.h>

#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"
#include "startup/app.h"
#include "startup/identity.h"
#include "startup/registration.h"

namespace tv {

namespace {

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
}

void CreateRegistryKey(HKEY root, const std::string& subkey) {
  win::UniqueKey key;
  RegCreateKeyExW(root, win::Widen(subkey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                  nullptr);
}

LSTATUS SetRegistryString(HKEY root, const std::string& subkey, const std::string& name,
                          const std::string& data) {
  win::UniqueKey key;
  LSTATUS status = RegOpenKeyExW(root, win::Widen(subkey).c_str(), 0, KEY_SET_VALUE, key.put());
  if (status != ERROR_SUCCESS) return status;
  std::wstring text = win::Widen(data);
  return RegSetValueExW(key.get(), win::Widen(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

void RegisterShellIntegration() {
  const ProgramIdentity& id = Identity();
  auto values = ShellIntegrationValues(id.productName, App().settings.appPath, id.exeName);
  CreateRegistryKey(RootKey(values[1].root), values[1].key);  // also makes the verb key
  for (const auto& v : values) SetRegistryString(RootKey(v.root), v.key, v.name, v.data);
}

}  // namespace tv
