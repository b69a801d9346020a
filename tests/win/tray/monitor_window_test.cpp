// The tray monitor window under Wine: its load, buttons, pop-up menu guard, and the change
// registration it makes in Immediately mode and undoes when it closes.
#include <windows.h>
// shellapi.h and shlobj.h build on the types of windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "backup/pass/backup_runner_win.h"
#include "history/backup_state.h"
#include "history/memory_history_file.h"
#include "history/pass_history.h"
#include "paths/paths.h"
#include "platform/win/single_instance_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "pump_until_win.h"
#include "settings/memory_store.h"
#include "settings/settings_service.h"
#include "tray/monitor_host.h"
#include "tray/tray_ids.h"
#include "ui/backup_window_win.h"
#include "watch/watch_win.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The monitor's dialog, not the progress window of a pass it started as it loaded.
BOOL CALLBACK KeepDialog(HWND window, LPARAM found) {
  if (ClassOf(window) != L"#32770" || !GetDlgItem(window, IDC_TRAY_PICTURE1)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND FindMonitor() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), KeepDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

BOOL CALLBACK CountVisibleMenu(HWND window, LPARAM count) {
  if (ClassOf(window) == L"#32768" && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int VisibleMenus() {
  int count = 0;
  EnumWindows(CountVisibleMenu, reinterpret_cast<LPARAM>(&count));
  return count;
}

// While the menu is open: note the menus, right-click the icon again, note them, close the menu.
HWND g_picture;
std::vector<int> g_menusSeen;
void CALLBACK RightClickAgain(HWND, UINT, UINT_PTR, DWORD) {
  if (VisibleMenus() == 0 || !g_menusSeen.empty()) return;
  g_menusSeen.push_back(VisibleMenus());
  SendMessageW(g_picture, WM_MOUSEMOVE, 0, WM_RBUTTONUP);
  g_menusSeen.push_back(VisibleMenus());
  EndMenu();
}

// While the icon's menu is open: note its item captions, close it.
std::vector<std::string> g_captions;
void CALLBACK ReadMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || !g_captions.empty()) return;
  auto items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(items); ++i) {
    wchar_t caption[64] = {};
    GetMenuStringW(items, i, caption, 64, MF_BYPOSITION);
    g_captions.push_back(win::Narrow(caption));
  }
  EndMenu();
}

std::vector<std::string> PopUpCaptions(HWND picture) {
  g_captions.clear();
  UINT_PTR timer = SetTimer(nullptr, 0, 100, ReadMenu);
  SendMessageW(picture, WM_MOUSEMOVE, 0, WM_RBUTTONUP);
  KillTimer(nullptr, timer);
  return g_captions;
}

class MonitorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = fs::path(temp) / ("tvtray" + std::to_string(GetCurrentProcessId()) + "_" +
                              std::to_string(GetTickCount()));
    fs::create_directories(root_ / "Docs");
    fs::create_directories(root_ / "BackUp");
    // The history gets each pass, as the application's recorder does it.
    runner_.SetPassRecorder([this](const PassReport& report) {
      history_.Add(PassHistoryRecord(report, settings_.Snapshot().backUpType, nullptr));
    });
    Change([&](SettingsRecord& s) {
      s.folderList = {win::Narrow((root_ / "Docs").wstring())};
      s.backUpPath = win::Narrow((root_ / "BackUp").wstring());
    });
  }
  // The settings edited and saved, as the folder list's Close saves them.
  void Change(const std::function<void(SettingsRecord&)>& edit) {
    SettingsRecord s = settings_.Snapshot();
    edit(s);
    ASSERT_TRUE(settings_.Save(s));
  }

  void TearDown() override {
    if (IsWindow(window_)) SendMessageW(window_, WM_CLOSE, 0, 0);
    PumpPending();
    MSG quit;  // the last window out asks the loop to end; these tests have no loop
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void Open(BackupMode mode, int32_t minutes = 1) {
    Change([&](SettingsRecord& s) {
      s.backUpType = mode;
      s.backUpFreq = minutes;
    });
    monitor_.Show();
    window_ = FindMonitor();
    ASSERT_NE(window_, nullptr);
  }

  std::string Text(int id) const { return win::GetText(GetDlgItem(window_, id)); }
  void Command(int id) { SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  fs::path Copy(const std::string& name) const {
    SettingsRecord s = settings_.Snapshot();
    return fs::path(win::Widen(DestinationFolder(s.backUpPath, s.folderList[0]) + "\\" + name));
  }

  fs::path root_;
  HWND window_ = nullptr;
  MemoryStore store_;
  SettingsService settings_{store_, ""};
  win::AppWindows windows_;
  BackupRunner runner_{settings_, windows_, [this](PassStop& stop, std::function<void()> ending) {
                         return std::make_unique<BackUp>(windows_, stop, std::move(ending));
                       }};
  MemoryHistoryFile historyFile_;
  History history_{historyFile_, [] { return static_cast<int64_t>(time(nullptr)); }};
  MemoryStore state_;
  int configureClicks_ = 0;
  MonitorName name_;
  MonitorHost monitor_{"Tessvale", name_,  settings_, runner_,
                       history_,   state_, windows_,  [this] { ++configureClicks_; }};
};

TEST_F(MonitorWindowTest, LoadsOutOfSightWithItsControlsAndCountsDown) {
  int before = windows_.Count();
  Open(BackupMode::Schedule);
  EXPECT_EQ(windows_.Count(), before + 1);
  EXPECT_EQ(win::GetText(window_), "Tessvale");
  const struct {
    int id;
    const char* caption;
  } controls[] = {{IDC_TRAY_COMMAND3, "&Back up now"},
                  {IDC_TRAY_COMMAND4, "&Configure"},
                  {IDC_TRAY_COMMAND1, "&Pause"},
                  {IDC_TRAY_COMMAND5, "&Back to tray"},
                  {IDC_TRAY_COMMAND2, "E&xit"}};
  for (const auto& c : controls) EXPECT_EQ(Text(c.id), c.caption) << c.id;
  EXPECT_EQ(SendMessageW(window_, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_TRAY_COMMAND3, DC_HASDEFID));

  RECT client, frame;
  GetClientRect(window_, &client);
  GetWindowRect(window_, &frame);
  EXPECT_EQ(client.right, win::TwipsToPixelsX(3495));
  EXPECT_EQ(client.bottom, win::TwipsToPixelsY(2175));
  EXPECT_EQ(frame.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(frame.top, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_NE(GetWindow(window_, GW_OWNER), nullptr);  // owned: no taskbar button
  EXPECT_FALSE(GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  ASSERT_TRUE(PumpUntil([&] { return !Text(IDC_TRAY_LABEL1).empty(); }));
  EXPECT_EQ(Text(IDC_TRAY_LABEL1), "Next backup in 1 minute and 0 seconds.");
  EXPECT_EQ(GetPropW(window_, L"OldWndProc"), nullptr);  // subclassed only when watching

  SendMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(windows_.Count(), before);
}

TEST_F(MonitorWindowTest, PauseAndResumeFromButtonAndMenu) {
  Open(BackupMode::Schedule);
  SendMessageW(GetDlgItem(window_, IDC_TRAY_COMMAND1), BM_CLICK, 0, 0);
  EXPECT_EQ(Text(IDC_TRAY_COMMAND1), "&Resume");
  EXPECT_EQ(Text(IDC_TRAY_LABEL1), "Backup paused.");
  Command(IDM_POPUP_PAUSERESUME);
  EXPECT_EQ(Text(IDC_TRAY_COMMAND1), "&Pause");
  Command(IDCANCEL);  // Esc
  EXPECT_EQ(Text(IDC_TRAY_COMMAND1), "&Resume");
  EXPECT_EQ(
      PopUpCaptions(GetDlgItem(window_, IDC_TRAY_PICTURE1)),
      (std::vector<std::string>{"R&estore", "Restore &files...", "Backup &history...", "Show &log",
                                "&Verify backup...", "&Configure", "&Backup now", "&Resume",
                                "E&xit"}));
  Command(IDC_TRAY_COMMAND1);
  EXPECT_EQ(
      PopUpCaptions(GetDlgItem(window_, IDC_TRAY_PICTURE1)),
      (std::vector<std::string>{"R&estore", "Restore &files...", "Backup &history...", "Show &log",
                                "&Verify backup...", "&Configure", "&Backup now", "&Pause",
                                "E&xit"}));
}

TEST_F(MonitorWindowTest, RestoreCentresAndBackToTrayMovesOutOfSight) {
  Open(BackupMode::Schedule);
  Command(IDM_POPUP_RESTORE);
  RECT frame;
  GetWindowRect(window_, &frame);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  SendMessageW(GetDlgItem(window_, IDC_TRAY_COMMAND5), BM_CLICK, 0, 0);
  GetWindowRect(window_, &frame);
  EXPECT_EQ(frame.left, GetSystemMetrics(SM_CXSCREEN));
}

// While the icon's menu is open, a second right click on the icon is dropped.
TEST_F(MonitorWindowTest, RightClickWhileTheMenuIsOpenOpensNoSecondMenu) {
  Open(BackupMode::Schedule);
  g_picture = GetDlgItem(window_, IDC_TRAY_PICTURE1);
  g_menusSeen.clear();
  UINT_PTR timer = SetTimer(nullptr, 0, 100, RightClickAgain);
  SendMessageW(g_picture, WM_MOUSEMOVE, 0, WM_RBUTTONUP);
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_menusSeen, (std::vector<int>{1, 1}));
  EXPECT_EQ(VisibleMenus(), 0);
}

TEST_F(MonitorWindowTest, ImmediatelyModeBacksUpOnAShellNotificationAndUndoesOnClose) {
  fs::path file = root_ / "Docs" / "a.txt";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  Open(BackupMode::Immediately);
  EXPECT_NE(GetPropW(window_, L"OldWndProc"), nullptr);
  EXPECT_TRUE(monitor_.ShellNotifyRegistered());
  ASSERT_TRUE(PumpUntil([&] {
    return Text(IDC_TRAY_LABEL1) ==
           "Watching folders and backing up as soon as their content changes.";
  }));
  // The start's pass backed it up; its copy removed from the backup side (which nothing watches),
  // only the shell's notification can bring it back.
  ASSERT_TRUE(fs::exists(Copy("a.txt")));
  fs::remove(Copy("a.txt"));

  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW | SHCNF_FLUSH, file.c_str(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(Copy("a.txt")); }));
  // Enter still means Back up now after a notification.
  EXPECT_EQ(SendMessageW(window_, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_TRAY_COMMAND3, DC_HASDEFID));
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(window_, IDC_TRAY_COMMAND3), GWL_STYLE) & BS_DEFPUSHBUTTON);

  SendMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(monitor_.ShellNotifyRegistered());  // ended with the window
}

// While paused nothing is copied by itself; Back up now still copies and leaves Pause on; Resume
// backs up what changed meanwhile.
TEST_F(MonitorWindowTest, ImmediatelyModePausedRemembersChangesForResume) {
  Open(BackupMode::Immediately);
  ASSERT_TRUE(PumpUntil([&] {
    return Text(IDC_TRAY_LABEL1) ==
           "Watching folders and backing up as soon as their content changes.";
  }));
  Command(IDC_TRAY_COMMAND1);
  auto write = [&](const char* name) {
    fs::path file = root_ / "Docs" / name;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW | SHCNF_FLUSH, file.c_str(), nullptr);
  };
  auto stillPaused = [&] {
    EXPECT_EQ(Text(IDC_TRAY_LABEL1), "Backup paused.");
    EXPECT_EQ(Text(IDC_TRAY_COMMAND1), "&Resume");
  };
  write("a.txt");
  // The folder watcher's report comes through the queue too: a full pass of Back up now, once
  // ended, shows that nothing else ran meanwhile.
  PumpPending();
  EXPECT_FALSE(fs::exists(Copy("a.txt")));
  stillPaused();

  Command(IDC_TRAY_COMMAND3);
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(Copy("a.txt")) && !runner_.Busy(); }));
  stillPaused();

  write("b.txt");
  PumpPending();
  EXPECT_FALSE(fs::exists(Copy("b.txt")));
  EXPECT_FALSE(runner_.Busy());
  stillPaused();

  Command(IDC_TRAY_COMMAND1);
  EXPECT_EQ(Text(IDC_TRAY_COMMAND1), "&Pause");
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(Copy("b.txt")); }));
}

TEST_F(MonitorWindowTest, SavedFolderListIsWatchedAtOnce) {
  Open(BackupMode::Immediately);
  fs::create_directories(root_ / "Work");
  Change([&](SettingsRecord& s) { s.folderList = {win::Narrow((root_ / "Work").wstring())}; });
  // The watches are made on the watcher's thread: a write before they are in place goes unseen,
  // so the file is written again until it is copied.
  EXPECT_TRUE(PumpUntil([&] {
    if (fs::exists(Copy("b.txt"))) return true;
    HANDLE h = CreateFileW((root_ / "Work" / "b.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return false;
  }));
}

// A restarted shell has none of the old icons: the monitor adds its icon again, also while the
// window is restored (the icon stays then, so that no balloon is lost).
TEST_F(MonitorWindowTest, ARestartedShellGetsTheIconAgainWhileItIsWanted) {
  Open(BackupMode::Schedule);
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof(icon);
  icon.hWnd = GetDlgItem(window_, IDC_TRAY_PICTURE1);
  icon.uID = 1;
  auto shellRestarts = [&] {
    Shell_NotifyIconW(NIM_DELETE, &icon);
    SendMessageW(window_, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  };
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));  // added at load
  shellRestarts();
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));
  Command(IDM_POPUP_RESTORE);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));  // kept while the window is shown
  shellRestarts();
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));
  Command(IDC_TRAY_COMMAND5);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));
}

// Configure, from the button or the icon's menu, goes to whoever opens the folder list.
TEST_F(MonitorWindowTest, ConfigureGoesToItsHandler) {
  Open(BackupMode::Schedule);
  Command(IDC_TRAY_COMMAND4);
  Command(IDM_POPUP_CONFIGURE);
  EXPECT_EQ(configureClicks_, 2);
  EXPECT_TRUE(monitor_.IsOpen());
}

// Backup history, from the icon's menu or the window's system menu, goes to whoever opens the
// history window; the system menu's own items still work.
TEST_F(MonitorWindowTest, BackupHistoryGoesToItsHandlerFromBothMenus) {
  int historyClicks = 0;
  monitor_.SetHistoryHandler([&] { ++historyClicks; });
  Open(BackupMode::Schedule);
  Command(IDM_POPUP_HISTORY);
  SendMessageW(window_, WM_SYSCOMMAND, IDM_POPUP_HISTORY, 0);
  EXPECT_EQ(historyClicks, 2);
  SendMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window_));
  EXPECT_EQ(historyClicks, 2);
  EXPECT_TRUE(monitor_.IsOpen());
}

// Every listed file is backed up at least once: an Immediately-mode monitor passes every folder
// at its start, files in folders no change touches included, and the history says the backup is
// complete only once that pass has ended.
TEST_F(MonitorWindowTest, ImmediatelyModeBacksUpWhatIsThereAtItsStart) {
  for (const char* folder : {"Docs\\One", "Docs\\Two\\Deep"}) {
    fs::create_directories(root_ / folder);
    HANDLE h = CreateFileW((root_ / folder / "old.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  Open(BackupMode::Immediately);
  EXPECT_EQ(Text(IDC_TRAY_LABEL1), "Backing up every listed folder. Please wait...");
  EXPECT_TRUE(history_.Read().empty());
  ASSERT_TRUE(PumpUntil([&] {
    return Text(IDC_TRAY_LABEL1) ==
           "Watching folders and backing up as soon as their content changes.";
  }));
  EXPECT_TRUE(fs::exists(Copy("One\\old.txt")));
  EXPECT_TRUE(fs::exists(Copy("Two\\Deep\\old.txt")));
  std::vector<HistoryRecord> records = history_.Read();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].cause, PassCause::MonitorStart);
  EXPECT_TRUE(records[0].full);
  EXPECT_EQ(records[0].outcome, HistoryOutcome::Complete);
  EXPECT_TRUE(records[0].backupComplete);
  EXPECT_EQ(records[0].mode, BackupMode::Immediately);
}

// Exit during a pass: the pass stops at its next file and is kept as stopped, never complete.
TEST_F(MonitorWindowTest, ExitDuringAPassKeepsItAsStopped) {
  for (int i = 0; i < 300; ++i) {
    fs::path file = root_ / "Docs" / std::to_string(i);
    file += ".txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  Open(BackupMode::Schedule);
  Command(IDC_TRAY_COMMAND3);  // Back up now
  ASSERT_TRUE(runner_.Busy());
  Command(IDC_TRAY_COMMAND2);                           // Exit: waits for the pass to stop
  PumpUntil([&] { return !history_.Read().empty(); });  // its report, posted as it ended
  std::vector<HistoryRecord> records = history_.Read();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].cause, PassCause::BackUpNow);
  // A pass quicker than the Exit may have ended first; one that did not is never complete.
  if (records[0].filesCopied < 300) {
    EXPECT_EQ(records[0].outcome, HistoryOutcome::Stopped);
    EXPECT_EQ(records[0].stopReason, "the program was closed");
    EXPECT_FALSE(records[0].backupComplete);
  }
}

}  // namespace
}  // namespace tv
