#include "startup/application_win.h"

#include <windows.h>

#include "backup/pass/pass_log_win.h"
#include "common/instance_names.h"
#include "history/backup_state.h"
#include "history/pass_history.h"
#include "paths/paths.h"
#include "platform/win/error_text_win.h"
#include "platform/win/log_win.h"
#include "platform/win/single_instance_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "startup/command_line.h"
#include "startup/registration.h"
#include "startup/start_plan.h"
#include "tray/tray_balloon_win.h"
#include "ui/folder_list.h"
#include "web/web_links.h"

namespace tv {

Application::Application(const ProgramIdentity& identity)
    : identity_(identity),
      monitor_(identity_.title, monitorName_, settings_, scheduleCounter_, store_, runner_,
               history_, windows_, [this] { folderList_.Show(); }),
      folderList_(
          identity_, settings_, store_, windows_, [this] { FolderListSaved(); },
          [this] { restore_.Show(); }, [this] { historyWindow_.Show(); }),
      restore_(identity_.title, settings_, windows_, runner_),
      historyWindow_(identity_.title, windows_) {
  monitor_.SetRestoreFilesHandler([this] { restore_.Show(); });
  monitor_.SetHistoryHandler([this] { historyWindow_.Show(); });
  runner_.SetPassRecorder([this](const PassReport& report) { RecordPass(report); });
  settings_.appPath = MakeAppPath(identity_.path);
  win::AppendLogLines(LoadStartUpSettings(store_, settings_));
  LoadFolderList(store_, settings_);
}

void Application::Start(std::string_view arguments) {
  StartRequest request = ParseCommandLine(arguments);
  // A logon start takes the session's monitor name at once, so two at the same moment (the
  // machine-wide and the per-user logon entry) cannot both go on. A Quick pass holds it too.
  bool monitorRunning =
      request.kind == StartKind::Logon ? !monitorName_.ClaimMonitorName() : MonitorRunning();
  StartPlan plan = PlanStart(request.kind, settings_.backUpType, monitorRunning);
  switch (plan.action) {
    case StartAction::ShowFolderList:
      folderList_.Show();
      break;
    case StartAction::ShowRestore:
      restore_.Show(request.folder);
      break;
    case StartAction::ShowHistory:
      historyWindow_.Show();
      break;
    case StartAction::AddFolder:
      // Stored, it would be read against whatever the current folder is at each pass.
      if (!IsFullPath(request.folder)) {
        win::ShowMessage(nullptr, NotFullPathText(request.folder), identity_.title,
                         MB_OK | MB_ICONWARNING);
        break;
      }
      if (!AppendFolder(settings_, request.folder)) {
        // The stored list stays as it is.
        win::ShowMessage(nullptr, FolderListFullText(request.folder), identity_.title,
                         MB_OK | MB_ICONWARNING);
        break;
      }
      SaveStartUpSettings(store_, settings_);
      SaveFolderList(store_, settings_);
      break;
    case StartAction::RunQuickPass:
      // The process ends with the pass, at once (no registration, no shortcut), after telling
      // what was not backed up; meanwhile the loop runs for the progress window.
      runner_.SetPassFinishedHandler([this](const PassReport& report) {
        EndProcess(EndQuickPass(report, identity_.title, QuickOverdueText()));
      });
      runner_.RunBackup(PassCause::Logon);
      return;
    case StartAction::LeavePassToMonitor:
      PostToMonitor(kRunPassMessage);
      EndProcess(0);
    case StartAction::EndAtOnce:
      EndProcess(0);  // the running monitor goes on; no second icon
    case StartAction::ShowMonitor:
      monitor_.Show();
      break;
  }
  if (plan.tellsMonitorToReload) PostToMonitor(kSettingsChangedMessage);
  if (!plan.writesRegistration) return;
  RegisterShellIntegration(identity_, settings_.appPath);
  WriteUpdateShortcut(identity_.productName);
}

int Application::Run() { return windows_.Count() > 0 ? win::RunMessageLoop() : 0; }

void Application::EndProcess(int code) {
  // A running pass ends at its next file first, so no copy is left half written.
  runner_.StopAndWait(kStopBound, StopReason::ProgramClosed);
  monitor_.RemoveIcon();
  ExitProcess(static_cast<UINT>(code));
}

void Application::RecordPass(const PassReport& report) {
  history_.Add(PassHistoryRecord(report, settings_.backUpType, win::SystemErrorText));
}

std::string Application::QuickOverdueText() {
  BackupStanding standing = StandingOf(history_.Read());
  int64_t now = win::UnixNow();
  if (!OverdueWarningDue(standing, settings_.overdueDays, now, LoadOverdueWarned(store_)))
    return {};
  SaveOverdueWarned(store_, now);
  return OverdueText(standing, now);
}

void Application::FolderListSaved() {
  NotifySettingsSaved();
  // An open Restore window keeps the program: its restore must not be cut short. An open
  // history window stays open too: the user is reading it.
  if (!monitor_.IsOpen() && !restore_.IsOpen() && !historyWindow_.IsOpen()) EndProcess(0);
}

void Application::NotifySettingsSaved() {
  if (monitor_.IsOpen()) {
    monitor_.SettingsSaved();
    return;
  }
  if (MonitorRunning()) PostToMonitor(kSettingsChangedMessage);
}

}  // namespace tv
