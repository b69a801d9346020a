#include "startup/application_win.h"

#include <windows.h>

#include "backup/pass/pass_log_win.h"
#include "backup/verify/rolling_check.h"
#include "backup/verify/verify_job_win.h"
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
#include "tray/pass_notice.h"
#include "tray/tray_balloon_win.h"
#include "ui/backup_window_win.h"
#include "ui/folder_list.h"
#include "ui/verify_dialog_win.h"
#include "web/web_links.h"

namespace tv {

Application::Application(const ProgramIdentity& identity)
    : identity_(identity),
      settings_(store_, MakeAppPath(identity_.path)),
      runner_(settings_, windows_,
              [this](PassStop& stop, std::function<void()> sessionEnding) {
                return std::make_unique<BackUp>(windows_, stop, std::move(sessionEnding));
              }),
      monitor_(identity_.title, monitorName_, settings_, runner_, history_, store_, windows_,
               [this] { folderList_.Show(); }),
      folderList_(
          identity_, settings_, windows_, [this] { FolderListSaved(); },
          [this] { restore_.Show(); }, [this] { BackUpNow(); }, [this] { historyWindow_.Show(); }),
      restore_(identity_.title, settings_, windows_, runner_),
      historyWindow_(identity_.title, windows_) {
  monitor_.SetRestoreFilesHandler([this] { restore_.Show(); });
  monitor_.SetHistoryHandler([this] { historyWindow_.Show(); });
  folderList_.SetVerifyHandler([this](bool compareContents) { VerifyFromWindow(compareContents); });
  monitor_.SetVerifyHandler([this] {
    if (bool full = false; ShowVerifyDialog(nullptr, full)) VerifyFromWindow(full);
  });
  runner_.SetPassRecorder([this](const PassReport& report) { RecordPass(report); });
  // A pass found the backup folder under another letter, or gave it its id: stored at once.
  runner_.SetBackupFolderFoundHandler([this](const BackupFolderFound& found) {
    SettingsRecord record = settings_.Snapshot();
    record.backUpPath = found.path;
    record.backUpMark = {found.id, found.serial, found.label};
    settings_.Save(record);
  });
  win::AppendLogLines(settings_.Load());
}

void Application::Start(std::string_view arguments) {
  StartRequest request = ParseCommandLine(arguments);
  // A logon start takes the session's monitor name at once, so two at the same moment (the
  // machine-wide and the per-user logon entry) cannot both go on. A Quick pass holds it too.
  bool monitorRunning =
      request.kind == StartKind::Logon ? !monitorName_.ClaimMonitorName() : MonitorRunning();
  StartPlan plan = PlanStart(request.kind, settings_.Snapshot().backUpType, monitorRunning);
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
      AddFolder(request.folder);
      break;
    case StartAction::RunQuickPass:
      // The process ends with the pass, at once (no registration, no shortcut), after telling
      // what was not backed up; meanwhile the loop runs for the progress window.
      runner_.SetPassFinishedHandler([this](const PassReport& report) {
        EndProcess(EndQuickPass(report, identity_.title, QuickOverdueText(),
                                settings_.Snapshot().backUpMark.label));
      });
      runner_.RunBackup(PassCause::Logon);
      return;
    case StartAction::RunVerify:
      // The process ends with the verification, with its exit code, after one balloon.
      RunVerify(request.compareContents, [this](const VerifyReport& report) {
        EndProcess(EndVerify(report, identity_.title));
      });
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
  RegisterShellIntegration(identity_, settings_.Snapshot().appPath);
  WriteUpdateShortcut(identity_.productName);
}

int Application::Run() { return windows_.Count() > 0 ? win::RunMessageLoop() : 0; }

void Application::EndProcess(int code) {
  // A running pass ends at its next file first, so no copy is left half written.
  runner_.StopAndWait();
  monitor_.RemoveIcon();
  ExitProcess(static_cast<UINT>(code));
}

void Application::AddFolder(const std::string& folder) {
  // Stored, it would be read against whatever the current folder is at each pass.
  if (!IsFullPath(folder)) {
    win::ShowMessage(nullptr, NotFullPathText(folder), identity_.title, MB_OK | MB_ICONWARNING);
    return;
  }
  SettingsRecord settings = settings_.Snapshot();
  if (!AppendFolder(settings, folder)) {
    // The stored list stays as it is.
    win::ShowMessage(nullptr, FolderListFullText(folder), identity_.title, MB_OK | MB_ICONWARNING);
    return;
  }
  if (!settings_.Save(settings))
    win::ShowMessage(nullptr, SettingsNotSavedText(), identity_.title, MB_OK | MB_ICONERROR);
}

void Application::BackUpNow() {
  NotifySettingsSaved();
  // With the monitor open its icon tells the outcome; without it, what was not backed up is told
  // here, so a failed pass never passes for a done one.
  if (!monitor_.IsOpen()) {
    runner_.SetPassFinishedHandler([this](const PassReport& report) {
      std::string missed = NotBackedUpText(report);
      if (!missed.empty() && !report.stopped)
        win::ShowMessage(nullptr, missed, identity_.title, MB_OK | MB_ICONWARNING);
    });
  }
  runner_.RunBackup(PassCause::BackUpNow);
}

// A verification on the runner's queue; told in the log by the job, in the history here, and
// then to whoever asked.
void Application::RunVerify(bool compareContents, std::function<void(const VerifyReport&)> told) {
  SettingsRecord settings = settings_.Snapshot();
  runner_.RunJob(std::make_unique<VerifyJob>(
      settings.backUpPath, settings.backUpMark, compareContents,
      [this, mode = settings.backUpType, told = std::move(told)](const VerifyReport& report) {
        history_.Add(VerifyHistoryRecord(report, mode, win::SystemErrorText));
        told(report);
      }));
}

// From the tray menu or the folder list's File menu: told when it ends.
void Application::VerifyFromWindow(bool compareContents) {
  RunVerify(compareContents, [this](const VerifyReport& report) { TellVerify(report); });
}

// One balloon on the monitor's icon when there is one; a folder list opened alone has no icon,
// and its user waits at the window: a message then.
void Application::TellVerify(const VerifyReport& report) {
  if (report.stopped && !report.cancelled) return;  // the program is ending: the log tells it
  bool good = !report.stopped && VerifyNoticeText(report).empty();
  std::string text = VerifyOutcomeText(report);
  if (monitor_.Tell(text, !good)) return;
  win::ShowMessage(nullptr, text, identity_.title,
                   MB_OK | (good ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void Application::RecordPass(const PassReport& report) {
  SettingsRecord settings = settings_.Snapshot();
  history_.Add(PassHistoryRecord(report, settings.backUpType, win::SystemErrorText));
  CheckSliceAfter(report, settings);
}

// The monitor's passes (Schedule and Immediately modes) are each followed by the rolling check's
// slice when one is due, queued behind the pass; a Pause holds it back as it holds the passes.
// What it finds goes where the pass's findings go: the log (by the job), the history, a balloon.
void Application::CheckSliceAfter(const PassReport& report, const SettingsRecord& settings) {
  if (!settings.rollingCheck || settings.backUpType == BackupMode::Quick || sliceQueued_) return;
  if (report.stopped || BackupFolderFailure(report) || !monitor_.IsOpen() || monitor_.Paused())
    return;
  if (!SliceMayBeDue(LoadRollingState(store_), win::UnixNow())) return;
  sliceQueued_ = true;
  runner_.RunJob(std::make_unique<RollingCheckJob>(
      settings.backUpPath, settings.backUpMark,
      [this, mode = settings.backUpType](const VerifyReport* slice) {
        sliceQueued_ = false;
        if (!slice) return;
        history_.Add(VerifyHistoryRecord(*slice, mode, win::SystemErrorText));
        if (slice->stopped && !slice->cancelled) return;  // the program is ending
        monitor_.Tell(VerifyNoticeText(*slice), true);
      }));
}

std::string Application::QuickOverdueText() {
  BackupStanding standing = StandingOf(history_.Read());
  int64_t now = win::UnixNow();
  int32_t days = settings_.Snapshot().overdueDays;
  if (!OverdueWarningDue(standing, days, now, LoadOverdueWarned(store_))) return {};
  SaveOverdueWarned(store_, now);
  return OverdueText(standing, now);
}

void Application::FolderListSaved() {
  NotifySettingsSaved();
  if (!monitor_.IsOpen() && MonitorFollowsClose()) {
    monitor_.Show();
    // Its first pass, asked for as a logon start asks: the monitor tells it (held while paused).
    // In Immediately mode the monitor's start already passes every folder.
    if (settings_.Snapshot().backUpType != BackupMode::Immediately) PostToMonitor(kRunPassMessage);
    return;
  }
  // An open Restore window keeps the program: its restore must not be cut short. An open history
  // window stays open too: the user is reading it. A pass asked for by Back up now runs to its
  // end, and the program ends with its progress window.
  if (!monitor_.IsOpen() && !restore_.IsOpen() && !historyWindow_.IsOpen() && !runner_.Busy())
    EndProcess(0);
}

bool Application::MonitorFollowsClose() {
  if (settings_.Snapshot().backUpType == BackupMode::Quick) return false;
  // Taking the session's monitor name is what decides, at once, that no other process opens a
  // second monitor (a logon start, another Close) while this one becomes it.
  return monitorName_.ClaimMonitorName();
}

void Application::NotifySettingsSaved() {
  if (!monitor_.IsOpen() && MonitorRunning()) PostToMonitor(kSettingsChangedMessage);
}

}  // namespace tv
