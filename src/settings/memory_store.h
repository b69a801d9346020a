/*
 * Keeps settings in an ordered map keyed by section and key with exact-case matching, so Keys
 * lists a section's names in sorted order. Writes and section removals always succeed; DeleteKey
 * reports whether the key was there.
 */
#pragma once
// A settings store held in memory: for tests and for runs away from Windows.
#include <map>

#include "settings/settings.h"

namespace tv {

class MemoryStore : public SettingsStore {
 public:
  using Values = std::map<std::pair<std::string, std::string>, std::string>;

  std::optional<std::string> Read(std::string_view section, std::string_view key) override {
    auto it = values_.find({std::string(section), std::string(key)});
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  bool Write(std::string_view section, std::string_view key, std::string_view value) override {
    values_[{std::string(section), std::string(key)}] = std::string(value);
    return true;
  }
  bool DeleteSection(std::string_view section) override {
    // A section with no values still counts as removed, as the store contract asks.
    std::erase_if(values_, [&](const auto& v) { return v.first.first == section; });
    return true;
  }
  std::vector<std::string> Keys(std::string_view section) override {
    std::vector<std::string> keys;
    for (const auto& v : values_)
      if (v.first.first == section) keys.push_back(v.first.second);
    return keys;
  }
  bool DeleteKey(std::string_view section, std::string_view key) override {
    return values_.erase({std::string(section), std::string(key)}) > 0;
  }
  // Lets tests see everything that was written.
  const Values& values() const { return values_; }

 private:
  Values values_;
};

}  // namespace tv
