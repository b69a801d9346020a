#include "tray/monitor_window_win.h"

#include <windows.h>
// dbt.h builds on the types of windows.h.
#include <dbt.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backup/medium/backup_drive_win.h"
#include "backup/pass/pass_log_win.h"
#include "common/instance_names.h"
#include "history/history_file_win.h"
#include "history/pass_history.h"
#include "platform/win/center_form_win.h"
#include "platform/win/error_text_win.h"
#include "platform/win/log_win.h"
#include "platform/win/single_instance_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "settings/settings.h"
#include "tray/tray_ids.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

// Ticks while the monitor waits for a missing backup folder to come back (MonitorLogic decides
// when to look); numbered after the icon's retry timer (kTrayRetryTimer).
constexpr UINT_PTR kBackupFolderTimer = 11;
constexpr UINT kBackupFolderTickMs = 1'000;
// Keeps the tip's "today" and "yesterday" true and looks whether the backup has become overdue.
constexpr UINT_PTR kStateTimer = 12;
constexpr UINT kStateCheckMs = 60'000;

constexpr wchar_t kPictureClass[] = L"TessvaleTrayPicture";

constexpr int kClientWidth = 3495, kClientHeight = 2175;
constexpr std::array<win::TwipsRect, 7> kLayout{{
    {IDC_TRAY_PICTURE1, 120, 120, 375, 495},
    {IDC_TRAY_LABEL1, 840, 120, 2595, 675},
    {IDC_TRAY_COMMAND3, 2160, 720, 1215, 375},
    {IDC_TRAY_COMMAND4, 840, 720, 1215, 375},
    {IDC_TRAY_COMMAND1, 840, 1200, 1215, 375},
    {IDC_TRAY_COMMAND5, 2160, 1200, 1215, 375},
    {IDC_TRAY_COMMAND2, 840, 1680, 2535, 375},
}};

// Picture1: shows the program icon at its own size and receives the tray icon's messages.
LRESULT CALLBACK PictureProc(HWND picture, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(picture, &paint);
      DrawIconEx(dc, 0, 0, win::ProgramIcon(true), 0, 0, 0, nullptr, DI_NORMAL);
      EndPaint(picture, &paint);
      return 0;
    }
    case kTrayCallbackMessage:
      // A real mouse move over the picture carries coordinates, which match no tray case.
      SendMessageW(GetParent(picture), kTrayIconMessage, 0, lParam);
      return 0;
  }
  return DefWindowProcW(picture, message, wParam, lParam);
}

void RegisterPictureClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PictureProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPictureClass;
  RegisterClassW(&wc);  // fails harmlessly when already registered
}

}  // namespace

void MonitorWindow::Open() {
  name_.ClaimMonitorName();  // normally taken already by the /b start that decided to open it
  runPassMessage_ = MonitorMessage(kRunPassMessage);
  settingsChangedMessage_ = MonitorMessage(kSettingsChangedMessage);
  exitMessage_ = MonitorMessage(kExitMessage);
  RegisterPictureClass();
  owner_ = win::HiddenOwnerWindow();
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BACKUPTIMER),
                                   owner_.get(), DialogProc, reinterpret_cast<LPARAM>(this));
  if (!dialog) {
    owner_.reset();
    return;
  }
  windows_.Opened();
  AppendMenuW(GetSystemMenu(dialog, FALSE), MF_STRING, IDM_POPUP_RESTOREFILES,
              L"Restore &files...");
  AppendMenuW(GetSystemMenu(dialog, FALSE), MF_STRING, IDM_POPUP_HISTORY, L"Backup &history...");
  FormLoad();
  if (hwnd_) ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void MonitorWindow::FormLoad() {
  win::SetText(hwnd_, title_);
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win::ProgramIcon(true)));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win::ProgramIcon(false)));
  win::LayoutInTwips(hwnd_, kClientWidth, kClientHeight, kLayout);
  // Picture1 sizes itself to its picture.
  HWND picture = GetDlgItem(hwnd_, IDC_TRAY_PICTURE1);
  SetWindowPos(picture, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  icon_.Attach(hwnd_, picture, [this](int id) { commands_.Run(id); });
  watch_.Attach(hwnd_);
  timers_.Attach(hwnd_);
  runner_.SetPassFinishedHandler([this](const PassReport& report) { PassFinished(report); });
  runner_.SetWorkEndedHandler([this] {
    monitor_.PassFinished();
    ShowState();
    WarnIfOverdue();
  });
  AllowMonitorMessages(hwnd_);

  followed_ =
      settings_.Subscribe([this](const SettingsRecord& settings) { SettingsSaved(settings); });
  SettingsRecord settings = settings_.Snapshot();
  overdueDays_ = settings.overdueDays;
  standing_ = StandingOf(history_.Read());
  watch_.Follow(settings);
  monitor_.Start(settings);
  ShowState();
  AddToTray();
  ::SetTimer(hwnd_, kStateTimer, kStateCheckMs, nullptr);
  WarnIfOverdue();
}

// Exit: the pass running stops at its next file; the process goes on once it has ended (or the
// wait's bound has passed), and ends with its last window.
void MonitorWindow::FormUnload() {
  runner_.StopAndWait();
  RemoveFromTray();
  runner_.SetPassFinishedHandler(nullptr);
  runner_.SetWorkEndedHandler(nullptr);
  followed_.Cancel();
  watch_.Stop();
  timers_.StopAll();
  KillTimer(hwnd_, kBackupFolderTimer);
  KillTimer(hwnd_, kStateTimer);
  if (!keepNameUntilExit_) name_.ReleaseMonitorName();  // another /b may start a monitor now
  DestroyWindow(hwnd_);
}

// The mode's timer, the period, the backup folder, the list and the watches all follow at once.
void MonitorWindow::SettingsSaved(const SettingsRecord& settings) {
  watch_.Follow(settings);
  monitor_.ApplySettings(settings);
  overdueDays_ = settings.overdueDays;
  ShowState();
}

// Another process saved: the settings are read again, and every follower told.
void MonitorWindow::ReloadSettings() { win::AppendLogLines(settings_.Reload()); }

bool MonitorWindow::OnRegisteredMessage(UINT message) {
  if (message < 0xC000) return false;  // registered numbers start there
  if (message == runPassMessage_)
    monitor_.BackUpChanges(PassRequest::Full(PassCause::Logon));  // held while paused
  else if (message == settingsChangedMessage_)
    ReloadSettings();
  else if (message == exitMessage_)
    ExitRequested();
  else
    return false;
  return true;
}

// Another process (the uninstaller) ends the monitor: a running pass stops at its next file and
// is waited for, and the name stays held until the process is gone.
void MonitorWindow::ExitRequested() {
  keepNameUntilExit_ = true;
  FormUnload();
}

// The session ends: a running pass stops at its next file and is waited for (a file being copied
// is whole or not there at all), the icon and the change registration go, and the loop ends.
void MonitorWindow::SessionEnding() {
  runner_.RequestStop(StopReason::SessionEnded);
  ExitRequested();
  PostQuitMessage(0);
}

void MonitorWindow::PassFinished(const PassReport& report) {
  TakeRecord(standing_,
             PassHistoryRecord(report, settings_.Snapshot().backUpType, win::SystemErrorText));
  // A backup drive not connected is waited for: the balloon says the backup runs when it is.
  const PassFailure* folder = BackupFolderFailure(report);
  bool driveGone = folder && BackupDriveGone(folder->path);
  icon_.PassFinished(report,
                     PassBalloonText(report, driveGone, settings_.Snapshot().backUpMark.label,
                                     DriveReturn::MonitorWaits));
  monitor_.PassEnded(BackupFolderMissed(report));
}

void MonitorWindow::ShowState() {
  TrayState state{runner_.Busy(), monitor_.Paused(), overdueDays_};
  int64_t now = win::UnixNow();
  icon_.ShowState(StateTipText(title_, standing_, state, now, LocalClockTime),
                  LookOf(standing_, state, now));
}

void MonitorWindow::WarnIfOverdue() {
  if (runner_.Busy()) return;
  int64_t now = win::UnixNow();
  if (!OverdueSince(standing_, overdueDays_, now)) return;
  if (!OverdueWarningDue(standing_, overdueDays_, now, LoadOverdueWarned(state_))) return;
  SaveOverdueWarned(state_, now);
  icon_.Warn(OverdueBalloonText(standing_, now));
}

void MonitorWindow::StateTick() {
  ShowState();
  WarnIfOverdue();
}

void MonitorWindow::ShowLogClick() { win::OpenLog(); }

void MonitorWindow::AddToTray() {
  icon_.Show();

  LONG exStyle = GetWindowLongW(hwnd_, GWL_EXSTYLE);
  SetWindowLongW(hwnd_, GWL_EXSTYLE, exStyle & ~WS_EX_APPWINDOW);
  // Left and top at the screen's size: shown, but outside the visible screen.
  SetWindowPos(hwnd_, nullptr, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MonitorWindow::AddCommands() {
  commands_.Add({IDC_TRAY_COMMAND1, IDCANCEL, IDM_POPUP_PAUSERESUME}, [this] { Command1Click(); });
  commands_.Add({IDC_TRAY_COMMAND2, IDM_POPUP_EXIT}, [this] { Command2Click(); });
  commands_.Add({IDC_TRAY_COMMAND3, IDOK, IDM_POPUP_BACKUPNOW}, [this] { Command3Click(); });
  commands_.Add({IDC_TRAY_COMMAND4, IDM_POPUP_CONFIGURE}, [this] { Command4Click(); });
  commands_.Add({IDC_TRAY_COMMAND5}, [this] { Command5Click(); });
  commands_.Add({IDM_POPUP_RESTORE}, [this] { RestoreClick(); });
  commands_.Add({IDM_POPUP_SHOWLOG}, [this] { ShowLogClick(); });
  commands_.Add({IDM_POPUP_RESTOREFILES}, [this] {
    if (onRestoreFiles_) onRestoreFiles_();
  });
  commands_.Add({IDM_POPUP_HISTORY}, [this] {
    if (onHistory_) onHistory_();
  });
}

// The icon stays while the window is shown: a balloon meanwhile is not lost with it.
void MonitorWindow::RestoreClick() {
  ShowWindow(hwnd_, SW_RESTORE);
  CenterForm(hwnd_);
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}

void MonitorWindow::DeviceChanged(WPARAM event, LPARAM data) {
  if (event != DBT_DEVICEARRIVAL || !data) return;
  if (reinterpret_cast<const DEV_BROADCAST_HDR*>(data)->dbch_devicetype == DBT_DEVTYP_VOLUME)
    monitor_.VolumeArrived();
}

// MonitorView.
void MonitorWindow::SetBackupFolderTimer(bool enabled) {
  if (enabled)
    ::SetTimer(hwnd_, kBackupFolderTimer, kBackupFolderTickMs, nullptr);
  else
    KillTimer(hwnd_, kBackupFolderTimer);
}

// Off the window thread: a share may not answer for minutes. The answer comes back through the
// window's own tasks; once they are gone, it is dropped.
void MonitorWindow::LookForBackupFolder(bool deep) {
  SettingsRecord settings = settings_.Snapshot();
  std::thread([path = settings.backUpPath, mark = settings.backUpMark, deep,
               poster = tasks_.poster(), this] {
    bool back = BackupFolderPresent(path, mark.id, mark.serial, deep);
    poster.Post([this, back] {
      if (IsOpen()) monitor_.BackupFolderLooked(back);
    });
  }).detach();
}

void MonitorWindow::SetLabel(const std::string& text) {
  win::SetText(GetDlgItem(hwnd_, IDC_TRAY_LABEL1), text);
}

void MonitorWindow::SetPauseCaption(const std::string& caption) {
  win::SetText(GetDlgItem(hwnd_, IDC_TRAY_COMMAND1), caption);
  icon_.SetPauseCaption(caption);
  ShowState();  // Pause and Resume change the caption
}

void MonitorWindow::SetWindowVisible(bool visible) {
  ShowWindow(hwnd_, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

INT_PTR MonitorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (icon_.OnMessage(message, wParam)) return TRUE;  // its retry timer, the shell's restart
  if (OnRegisteredMessage(message)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      return FALSE;  // the load steps run once the dialog exists
    case WM_TIMER:
      if (wParam == kBackupFolderTimer)
        monitor_.BackupFolderTick();
      else if (wParam == kStateTimer)
        StateTick();
      else
        monitor_.Tick(static_cast<int>(wParam));
      return TRUE;
    case WM_DEVICECHANGE:
      DeviceChanged(wParam, lParam);
      return FALSE;  // the default answer: a drive's removal is never held up
    case WM_QUERYENDSESSION:
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);  // nothing here holds the session up
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) SessionEnding();
      return TRUE;
    case WM_COMMAND:
      commands_.Run(LOWORD(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      // The menu items added to the system menu; the system's own go their usual way.
      if ((wParam & 0xFFF0) != IDM_POPUP_RESTOREFILES && (wParam & 0xFFF0) != IDM_POPUP_HISTORY)
        return FALSE;
      commands_.Run(static_cast<int>(wParam & 0xFFF0));
      return TRUE;
    case kTrayIconMessage:
      icon_.OnMouse(lParam);
      return TRUE;
    case WM_CLOSE:
      FormUnload();
      return TRUE;
    case WM_NCDESTROY:
      Unbind();
      owner_.reset();
      windows_.Closed();
      return FALSE;
  }
  return FALSE;
}

}  // namespace tv
