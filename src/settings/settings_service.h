#pragma once
// The settings as one service: the one place they are loaded from and saved to the store. Windows,
// the tray monitor and the runner take copies (snapshots); an edit counts once Save has stored
// it, and then everyone who asked is told. Used on the window thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tv {

class SettingsService {
 public:
  using Listener = std::function<void(const SettingsRecord&)>;

  // Until it goes, its listener is told of each record saved or reloaded.
  class Subscription {
   public:
    Subscription() = default;
    ~Subscription() { Cancel(); }
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    void Cancel();

   private:
    friend class SettingsService;
    Subscription(SettingsService* service, int id) : service_(service), id_(id) {}
    SettingsService* service_ = nullptr;
    int id_ = 0;
  };

  // appPath: the program's own path, which every save stores with the settings.
  SettingsService(SettingsStore& store, std::string appPath);
  SettingsService(const SettingsService&) = delete;
  SettingsService& operator=(const SettingsService&) = delete;

  // Reads the settings from the store and tells no one (the program's start). The lines, for
  // the log, tell of stored values that could not be used.
  std::vector<std::string> Load();
  // Reads them again (another process saved) and tells the listeners.
  std::vector<std::string> Reload();

  // A copy of the settings as last loaded or saved.
  SettingsRecord Snapshot() const { return record_; }
  // Stores record; once stored it is the settings, and the listeners are told. False when the
  // store refused a value: the settings stay as they were, and no one is told. A backup folder
  // left as last loaded or saved here is not written back: the one stored now is kept.
  bool Save(const SettingsRecord& record);

  [[nodiscard]] Subscription Subscribe(Listener listener);

 private:
  void Tell();

  SettingsStore& store_;
  SettingsRecord record_;
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace tv
