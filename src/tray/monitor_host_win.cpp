#include "tray/monitor_host.h"
#include "tray/monitor_window_win.h"

namespace tv {

MonitorHost::MonitorHost(std::string title, MonitorName& name, SettingsRecord& settings,
                         int32_t& scheduleCounter, SettingsStore& store, BackupRunner& runner,
                         History& history, win::AppWindows& windows,
                         std::function<void()> onConfigure)
    : title_(std::move(title)),
      name_(name),
      settings_(settings),
      scheduleCounter_(scheduleCounter),
      store_(store),
      runner_(runner),
      history_(history),
      windows_(windows),
      onConfigure_(std::move(onConfigure)) {}

MonitorHost::~MonitorHost() = default;

// ShowBackUpTimer: a closed window is replaced by a fresh one.
void MonitorHost::Show() {
  if (IsOpen()) return;
  window_ = std::make_unique<MonitorWindow>(title_, name_, settings_, scheduleCounter_, store_,
                                            runner_, history_, windows_, onConfigure_);
  window_->SetRestoreFilesHandler(onRestoreFiles_);
  window_->SetHistoryHandler(onHistory_);
  window_->Open();
}

bool MonitorHost::IsOpen() const { return window_ && window_->IsOpen(); }

bool MonitorHost::ShellNotifyRegistered() const {
  return window_ && window_->ShellNotifyRegistered();
}

void MonitorHost::SettingsSaved() {
  if (IsOpen()) window_->SettingsSaved();
}

void MonitorHost::RemoveIcon() {
  if (IsOpen()) window_->RemoveIcon();
}

}  // namespace tv
