#include "settings/settings_service.h"

#include <utility>

namespace tv {

SettingsService::Subscription& SettingsService::Subscription::operator=(
    Subscription&& other) noexcept {
  if (this == &other) return *this;
  Cancel();
  service_ = std::exchange(other.service_, nullptr);
  id_ = std::exchange(other.id_, 0);
  return *this;
}

void SettingsService::Subscription::Cancel() {
  if (service_) service_->listeners_.erase(id_);
  service_ = nullptr;
}

SettingsService::SettingsService(SettingsStore& store, std::string appPath) : store_(store) {
  record_.appPath = std::move(appPath);
}

std::vector<std::string> SettingsService::Load() {
  SettingsRecord loaded;
  loaded.appPath = record_.appPath;  // not read back: each save writes the program's own
  std::vector<std::string> notes = LoadStartUpSettings(store_, loaded);
  LoadFolderList(store_, loaded);
  record_ = std::move(loaded);
  return notes;
}

std::vector<std::string> SettingsService::Reload() {
  std::vector<std::string> notes = Load();
  Tell();
  return notes;
}

bool SettingsService::Save(const SettingsRecord& record) {
  SettingsRecord saved = record;
  saved.appPath = record_.appPath;
  // The backup folder left as this process knew it: what another process stored since (a pass
  // that found the drive under another letter) stays, not the old path over it.
  if (saved.backUpPath == record_.backUpPath && saved.backUpMark == record_.backUpMark) {
    SettingsRecord stored;
    LoadBackupFolder(store_, stored);
    saved.backUpPath = stored.backUpPath;
    saved.backUpMark = stored.backUpMark;
  }
  // Both parts are tried, so a refused value costs no other.
  bool stored = SaveStartUpSettings(store_, saved);
  stored = SaveFolderList(store_, saved) && stored;
  if (!stored) return false;
  record_ = std::move(saved);
  Tell();
  return true;
}

SettingsService::Subscription SettingsService::Subscribe(Listener listener) {
  int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return Subscription(this, id);
}

void SettingsService::Tell() {
  // A listener may subscribe or cancel while it is told: each is told from a copy of the list.
  std::vector<int> ids;
  for (const auto& [id, listener] : listeners_) ids.push_back(id);
  for (int id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    Listener listener = it->second;
    listener(record_);
  }
}

}  // namespace tv
