/*
 * Keeps the monitor window behind a unique_ptr and hands each call on to it. Show builds a fresh
 * window whenever none is open, giving it the constructor's references and the handlers stored so
 * far. Every query answers false while no window exists or the last one has closed.
 */
#include "tray/monitor_host.h"
#include "tray/monitor_window_win.h"

namespace tv {

MonitorHost::MonitorHost(std::string title, MonitorName& name, SettingsService& settings,
                         BackupRunner& runner, History& history, SettingsStore& state,
                         win::AppWindows& windows, std::function<void()> onConfigure)
    : title_(std::move(title)),
      name_(name),
      settings_(settings),
      runner_(runner),
      history_(history),
      state_(state),
      windows_(windows),
      onConfigure_(std::move(onConfigure)) {}

MonitorHost::~MonitorHost() = default;

// ShowBackUpTimer: a closed window is replaced by a fresh one.
void MonitorHost::Show() {
  if (IsOpen()) return;
  window_ = std::make_unique<MonitorWindow>(title_, name_, settings_, runner_, history_, state_,
                                            windows_, onConfigure_);
  // Handlers are copied here when the window opens, so a setter called later reaches only the next
  // window.
  window_->SetRestoreFilesHandler(onRestoreFiles_);
  window_->SetHistoryHandler(onHistory_);
  window_->SetVerifyHandler(onVerify_);
  window_->Open();
}

bool MonitorHost::IsOpen() const { return window_ && window_->IsOpen(); }

bool MonitorHost::ShellNotifyRegistered() const {
  return window_ && window_->ShellNotifyRegistered();
}

void MonitorHost::RemoveIcon() {
  if (IsOpen()) window_->RemoveIcon();
}

bool MonitorHost::Paused() const { return IsOpen() && window_->Paused(); }

bool MonitorHost::Tell(const std::string& text, bool warning) {
  // With the window closed the text is dropped; true only says the window took it, which may keep
  // it for the icon's next add.
  if (!IsOpen()) return false;
  window_->Tell(text, warning);
  return true;
}

}  // namespace tv
