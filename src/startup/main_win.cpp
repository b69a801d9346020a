// Start-up: AppPath, the settings, the command line, then registration and the update shortcut.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "backup/run_backup.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "settings/registry_store_win.h"
#include "startup/app.h"
#include "startup/command_line.h"
#include "startup/identity.h"
#include "startup/instance_names.h"
#include "startup/registration.h"
#include "startup/single_instance.h"
#include "startup/single_instance_win.h"
#include "tray/backup_timer_window.h"
#include "tray/tray_balloon_win.h"
#include "ui/folder_list.h"
#include "ui/folder_list_window.h"
#include "web/web_links.h"

namespace tv {

namespace {

void Main(std::string_view arguments) {
  SettingsRecord& settings = App().settings;
  settings.appPath = MakeAppPath(Identity().path);
  RegistryStore store;
  LoadStartUpSettings(store, settings);
  LoadFolderList(store, settings);

  StartRequest request = ParseCommandLine(arguments);
  // A logon start takes the session's monitor name at once, so two at the same moment (the
  // machine-wide and the per-user logon entry) cannot both go on. A Quick pass holds it too.
  bool monitorRunning = request.kind == StartKind::Logon ? !ClaimMonitorName() : MonitorRunning();
  StartPlan plan = PlanStart(request.kind, settings.backUpType, monitorRunning);
  switch (plan.action) {
    case StartAction::ShowFolderList:
      ShowTessvaleMain();
      break;
    case StartAction::AddFolder:
      if (!AppendFolder(settings, request.folder)) {
        // The stored list stays as it is.
        win::ShowMessage(nullptr, FolderListFullText(request.folder), Identity().title,
                         MB_OK | MB_ICONWARNING);
        break;
      }
      SaveStartUpSettings(store, settings);
      SaveFolderList(store, settings);
      break;
    case StartAction::RunQuickPass:
      RunBackup();
      // An immediate end (no registration, no shortcut), after telling what was not backed up.
      ExitProcess(EndQuickPass(LastPassReport()));
    case StartAction::LeavePassToMonitor:
      PostToMonitor(kRunPassMessage);
      ExitProcess(0);
    case StartAction::EndAtOnce:
      ExitProcess(0);  // the running monitor goes on; no second icon
    case StartAction::ShowMonitor:
      ShowBackUpTimer();
      break;
  }
  if (plan.tellsMonitorToReload) PostToMonitor(kSettingsChangedMessage);
  if (!plan.writesRegistration) return;
  RegisterShellIntegration();
  WriteUpdateShortcut();
}

}  // namespace

}  // namespace tv

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  OleInitialize(nullptr);  // the folder picker's dialog needs OLE on this thread
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  // The raw command line, so the /a: folder keeps every character as received.
  std::string line = tv::win::Narrow(GetCommandLineW());
  tv::Main(tv::ArgumentText(line));
  int code = tv::win::AppWindowCount() > 0 ? tv::win::RunMessageLoop() : 0;
  OleUninitialize();
  return code;
}
