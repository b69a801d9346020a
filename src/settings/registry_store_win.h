/*
 * Declares the SettingsStore kept in the current user's registry, one key per section; the class
 * holds no state of its own.
 */
#pragma once
// The settings store in the registry: HKEY_CURRENT_USER\Software\Marrowick\<section>.
#include "settings/settings.h"

namespace tv {

class RegistryStore : public SettingsStore {
 public:
  std::optional<std::string> Read(std::string_view section, std::string_view key) override;
  bool Write(std::string_view section, std::string_view key, std::string_view value) override;
  bool DeleteSection(std::string_view section) override;
  std::vector<std::string> Keys(std::string_view section) override;
  bool DeleteKey(std::string_view section, std::string_view key) override;
};

}  // namespace tv
