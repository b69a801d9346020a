// The tray monitor window BackUpTimer: a modeless dialog that lives as a notification-area icon,
// delivers its timers' ticks to TrayMonitor and, in Immediately mode, watches the folders.
#include <windows.h>
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "backup/run_backup.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "startup/app.h"
#include "startup/identity.h"
#include "tray/backup_timer_window.h"
#include "tray/tray_ids.h"
#include "tray/tray_monitor.h"
#include "ui/center_form_win.h"
#include "ui/folder_list_window.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

// The shell sends the icon's mouse messages to Picture1 as this message, the mouse message in
// lParam; Picture1 hands them on to the window as kTrayIconMessage.
constexpr UINT kTrayCallbackMessage = WM_MOUSEMOVE;
constexpr UINT kTrayIconMessage = WM_APP + 0x40;
constexpr UINT kTrayIconId = 1;
constexpr wchar_t kPictureClass[] = L"TessvaleTrayPicture";
// The shell's notifications reach the dialog procedure under a dialog message's number.
static_assert(WM_SHNOTIFY == DM_SETDEFID);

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

class BackUpTimerWindow : public TrayMonitorView, public win::DialogWindow<BackUpTimerWindow> {
 public:
  BackUpTimerWindow() : monitor_(*this, App().settings, App().scheduleCounter) {}

  bool IsOpen() const { return hwnd_ != nullptr; }
  void Open();
  void SettingsSaved();

  // TrayMonitorView
  void SetTimer(int index, bool enabled) override;
  void SetLabel(const std::string& text) override;
  void SetPauseCaption(const std::string& caption) override;
  void SetWindowVisible(bool visible) override;
  void RunBackup() override;

 private:
  friend class win::DialogWindow<BackUpTimerWindow>;
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void FormLoad();
  void FormUnload();
  void AddToTray();
  void RemoveFromTray();
  NOTIFYICONDATAW TrayIconData() const;
  void Picture1MouseMove(LPARAM trayMessage);
  void ShowPopUpMnu();
  void FolderChanged();

  void OnCommand(int id);
  void Command1Click() { monitor_.PauseResume(); }
  void Command2Click() { FormUnload(); }
  void Command3Click() { monitor_.BackUpNow(); }
  void Command4Click() { ShowTessvaleMain(); }
  void Command5Click() { AddToTray(); }
  void RestoreClick();

  HWND owner_ = nullptr;  // hidden: an owned window stays out of the taskbar
  HMENU menu_ = nullptr;
  TrayMonitor monitor_;
  FolderWatcher watcher_;
  bool watching_ = false;
  bool trayBusy_ = false;
};

void BackUpTimerWindow::Open() {
  RegisterPictureClass();
  owner_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  menu_ = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_POPUPMNU));
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BACKUPTIMER),
                                   owner_, DialogProc, reinterpret_cast<LPARAM>(this));
  if (!dialog) {
    DestroyWindow(owner_);
    owner_ = nullptr;
    return;
  }
  win::AppWindowOpened();
  FormLoad();
  if (hwnd_) ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void BackUpTimerWindow::FormLoad() {
  win::SetText(hwnd_, Identity().title);
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win::ProgramIcon(true)));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win::ProgramIcon(false)));
  win::LayoutInTwips(hwnd_, kClientWidth, kClientHeight, kLayout);
  // Picture1 sizes itself to its picture.
  SetWindowPos(GetDlgItem(hwnd_, IDC_TRAY_PICTURE1), nullptr, 0, 0, GetSystemMetrics(SM_CXICON),
               GetSystemMetrics(SM_CYICON), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  monitor_.Load();
  if (App().settings.backUpType == kImmediately) {
    bool subclassed = Subclass(hwnd_);
    SetNotificationTarget(hwnd_, &monitor_);
    if (subclassed) RegisterShellNotify(hwnd_);
    // The shell reports only some changes (under Wine none made by other programs).
    watcher_.Start(hwnd_, App().settings.folderList, App().settings.backUpPath);
    watching_ = true;
  }
  AddToTray();
}

void BackUpTimerWindow::FormUnload() {
  if (!hwnd_) return;
  RemoveFromTray();
  DeregisterShellNotify();
  Unsubclass(hwnd_);
  watcher_.Stop();
  watching_ = false;
  KillTimer(hwnd_, kScheduleTimer);
  KillTimer(hwnd_, kWatchTimer);
  DestroyWindow(hwnd_);
}

void BackUpTimerWindow::SettingsSaved() {
  if (!hwnd_ || !watching_) return;
  watcher_.Start(hwnd_, App().settings.folderList, App().settings.backUpPath);
}

NOTIFYICONDATAW BackUpTimerWindow::TrayIconData() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = GetDlgItem(hwnd_, IDC_TRAY_PICTURE1);
  data.uID = kTrayIconId;
  return data;
}

void BackUpTimerWindow::AddToTray() {
  NOTIFYICONDATAW data = TrayIconData();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = win::TrayIcon();
  std::wstring tip = win::Widen(Identity().title);
  lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(std::size(data.szTip)));
  Shell_NotifyIconW(NIM_ADD, &data);

  LONG exStyle = GetWindowLongW(hwnd_, GWL_EXSTYLE);
  SetWindowLongW(hwnd_, GWL_EXSTYLE, exStyle & ~WS_EX_APPWINDOW);
  // Left and top at the screen's size: shown, but outside the visible screen.
  SetWindowPos(hwnd_, nullptr, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BackUpTimerWindow::RemoveFromTray() {
  NOTIFYICONDATAW data = TrayIconData();
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void BackUpTimerWindow::Picture1MouseMove(LPARAM trayMessage) {
  // Drops the icon's messages while its menu is open or the command chosen from it runs.
  if (trayBusy_) return;
  trayBusy_ = true;
  switch (trayMessage) {
    case WM_LBUTTONDBLCLK:
      ShowWindow(hwnd_, SW_SHOW);
      SetForegroundWindow(hwnd_);
      break;
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      ShowPopUpMnu();
      break;
  }
  trayBusy_ = false;
}

void BackUpTimerWindow::ShowPopUpMnu() {
  POINT cursor;
  GetCursorPos(&cursor);
  // The menu closes on a click elsewhere only when its owner is the foreground window.
  SetForegroundWindow(hwnd_);
  UINT chosen = TrackPopupMenu(GetSubMenu(menu_, 0), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                               cursor.x, cursor.y, 0, hwnd_, nullptr);
  PostMessageW(hwnd_, WM_NULL, 0, 0);
  if (chosen) OnCommand(static_cast<int>(chosen));
}

void BackUpTimerWindow::RestoreClick() {
  ShowWindow(hwnd_, SW_RESTORE);
  CenterForm(hwnd_);
  RemoveFromTray();
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}

void BackUpTimerWindow::FolderChanged() {
  std::vector<std::string> changes = watcher_.TakeChanges();
  if (changes.empty()) return;
  const SettingsRecord& settings = App().settings;
  NotificationReceipt(monitor_,
                      ChangedPathsLabels(changes, settings.folderList, settings.backUpPath));
}

void BackUpTimerWindow::OnCommand(int id) {
  switch (id) {
    case IDC_TRAY_COMMAND3:
    case IDOK:
    case IDM_POPUP_BACKUPNOW:
      Command3Click();
      break;
    case IDC_TRAY_COMMAND4:
    case IDM_POPUP_CONFIGURE:
      Command4Click();
      break;
    case IDC_TRAY_COMMAND1:
    case IDCANCEL:
    case IDM_POPUP_PAUSERESUME:
      Command1Click();
      break;
    case IDC_TRAY_COMMAND5:
      Command5Click();
      break;
    case IDC_TRAY_COMMAND2:
    case IDM_POPUP_EXIT:
      Command2Click();
      break;
    case IDM_POPUP_RESTORE:
      RestoreClick();
      break;
  }
}

// TrayMonitorView. A pass may end after the window was closed from inside it: then the
// calls that follow the pass find no window and do nothing.
void BackUpTimerWindow::SetTimer(int index, bool enabled) {
  if (!hwnd_) return;
  if (enabled) {
    ::SetTimer(hwnd_, index, index == kScheduleTimer ? kScheduleIntervalMs : kWatchIntervalMs,
               nullptr);
  } else {
    KillTimer(hwnd_, index);
  }
}

void BackUpTimerWindow::SetLabel(const std::string& text) {
  if (hwnd_) win::SetText(GetDlgItem(hwnd_, IDC_TRAY_LABEL1), text);
}

void BackUpTimerWindow::SetPauseCaption(const std::string& caption) {
  if (!hwnd_) return;
  win::SetText(GetDlgItem(hwnd_, IDC_TRAY_COMMAND1), caption);
  std::wstring text = win::Widen(caption);
  ModifyMenuW(menu_, IDM_POPUP_PAUSERESUME, MF_BYCOMMAND | MF_STRING, IDM_POPUP_PAUSERESUME,
              text.c_str());
}

void BackUpTimerWindow::SetWindowVisible(bool visible) {
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void BackUpTimerWindow::RunBackup() { tv::RunBackup(); }

INT_PTR BackUpTimerWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return FALSE;  // the load steps run once the dialog exists
    case WM_TIMER:
      monitor_.Tick(static_cast<int>(wParam));
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case kTrayIconMessage:
      Picture1MouseMove(lParam);
      return TRUE;
    case WM_FOLDER_CHANGED:
      FolderChanged();
      return TRUE;
    case DM_SETDEFID:
      // Also the number of WM_SHNOTIFY, which the replacement procedure has handled and passes
      // on: its wParam is the item record's address, not a button, and must not cost the window
      // its default button.
      if (!GetDlgItem(hwnd_, static_cast<int>(wParam))) {
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      FormUnload();
      return TRUE;
    case WM_NCDESTROY:
      Unbind();
      DestroyMenu(menu_);
      menu_ = nullptr;
      DestroyWindow(owner_);
      owner_ = nullptr;
      win::AppWindowClosed();
      return FALSE;
  }
  return FALSE;
}

// The window is loaded once per process; the object outlives it, so that a pass that runs
// while the window is closed returns into a live object.
std::unique_ptr<BackUpTimerWindow>& Monitor() {
  static std::unique_ptr<BackUpTimerWindow> monitor;
  return monitor;
}

}  // namespace

void ShowBackUpTimer() {
  auto& monitor = Monitor();
  if (monitor && monitor->IsOpen()) return;
  monitor = std::make_unique<BackUpTimerWindow>();
  monitor->Open();
}

void NotifySettingsSaved() {
  if (Monitor()) Monitor()->SettingsSaved();
}

}  // namespace tv
