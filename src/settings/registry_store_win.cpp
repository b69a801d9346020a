/*
 * Maps each settings section to a key under HKEY_CURRENT_USER\Software\<application name> and each
 * setting to a string value in it, converting names between narrow and wide text with Widen and
 * Narrow. Every call opens its key afresh.
 */
#include "settings/registry_store_win.h"

#include <windows.h>

#include <vector>

#include "platform/win/handles_win.h"
#include "platform/win/registry_value_win.h"
#include "platform/win/text_win.h"

namespace tv {

namespace {

// For example, section "A\B" becomes Software\<application name>\A\B.
std::wstring SectionKey(std::string_view section) {
  return win::Widen(std::string("Software\\") + std::string(kApplicationName) + "\\" +
                    std::string(section));
}

}  // namespace

std::optional<std::string> RegistryStore::Read(std::string_view section, std::string_view key) {
  return win::GetStringValue(HKEY_CURRENT_USER, SectionKey(section), key);
}

bool RegistryStore::Write(std::string_view section, std::string_view key, std::string_view value) {
  return win::SetStringValue(HKEY_CURRENT_USER, SectionKey(section), key, value) == ERROR_SUCCESS;
}

bool RegistryStore::DeleteSection(std::string_view section) {
  // Removes the key with its subkeys and values; a key that does not exist counts as done.
  LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, SectionKey(section).c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::vector<std::string> RegistryStore::Keys(std::string_view section) {
  std::vector<std::string> keys;
  win::UniqueKey hkey;
  // A section never written has no key and lists no names.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_QUERY_VALUE,
                    hkey.put()) != ERROR_SUCCESS)
    return keys;
  wchar_t name[16384];  // the longest value name the registry allows
  for (DWORD i = 0;; ++i) {
    // Reset each round: RegEnumValueW takes the buffer size in characters and returns the name's
    // length without its terminator.
    DWORD length = std::size(name);
    // Stops at the first index that does not succeed, normally ERROR_NO_MORE_ITEMS after the last
    // value.
    if (RegEnumValueW(hkey.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    keys.push_back(win::Narrow(std::wstring_view(name, length)));
  }
  return keys;
}

bool RegistryStore::DeleteKey(std::string_view section, std::string_view key) {
  // False also when the value or its section is missing.
  return RegDeleteKeyValueW(HKEY_CURRENT_USER, SectionKey(section).c_str(),
                            win::Widen(key).c_str()) == ERROR_SUCCESS;
}

}  // namespace tv
