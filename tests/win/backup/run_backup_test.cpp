// RunBackup as the program calls it: the progress window, the hourglass and the nesting rule.
#include "backup/run_backup.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "backup/backup_ids.h"
#include "backup/backup_paths.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "posted_task.h"
#include "temp_tree.h"

namespace tv {
namespace {

using namespace tv::testing;

// Every dialog window created on this thread while the object lives: the progress windows.
class DialogCreations {
 public:
  // The hook is installed for the calling thread only, so windows created by other threads are
  // never recorded; the static pointer is set here so the hook procedure can reach this object's
  // vector.
  DialogCreations() : hook_(SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId())) {
    created_ = &windows;
  }
  ~DialogCreations() {
    // Unhooking comes before the pointer is cleared, so the hook can no longer run by the time its
    // target is gone.
    UnhookWindowsHookEx(hook_);
    created_ = nullptr;
  }
  std::vector<HWND> windows;

 private:
  // A CBT hook is called before each window on the thread is created; for HCBT_CREATEWND, wParam
  // is the new window's handle. "#32770" is the system class of dialog boxes.
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t name[16] = {};
    if (code == HCBT_CREATEWND && created_ &&
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16) && !wcscmp(name, L"#32770"))
      created_->push_back(reinterpret_cast<HWND>(wParam));
    // Passing the call on lets other hooks run and lets the creation go ahead.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  // Static because the hook procedure gets no object pointer; only the most recently constructed
  // instance collects, so each test keeps one alive at a time.
  static inline std::vector<HWND>* created_ = nullptr;
  HHOOK hook_;
};

class RunBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "&" in this name checks that the progress label shows it literally rather than as a
    // mnemonic prefix.
    first = tree.Path("Tom & Jerry");
    second = tree.Path("second");
    backup = tree.Path("bk");
    for (const auto& f : {first, second, backup}) MakeFolders(f);
    WriteText(first + "\\a.txt", "a");
    WriteText(second + "\\b.txt", "b");
    SettingsRecord& s = settings;
    // Only the first folder is listed; some tests add the second later and expect the next pass to
    // pick it up.
    s.folderList = {first};
    s.backUpPath = backup;
  }
  TempTree tree;
  std::string first, second, backup;
  SettingsRecord settings;
  win::AppWindows windows;  // the progress window counts itself in and out here
  // Declared after settings and windows so both exist before the runner is built from them.
  BackupRunner runner{settings, windows};
};

TEST_F(RunBackupTest, CopiesTheListedFoldersBehindItsProgressWindow) {
  DialogCreations dialogs;
  int windowsBefore = windows.Count();
  runner.RunBackup();
  EXPECT_EQ(ReadText(DestinationFolder(backup, first) + "\\a.txt"), "a");
  ASSERT_EQ(dialogs.windows.size(), 1u);
  EXPECT_FALSE(IsWindow(dialogs.windows[0]));  // closed at the end of the pass
  EXPECT_EQ(windows.Count(), windowsBefore);
  // LoadCursorW with a null instance returns the shared system cursor, so comparing handles tells
  // whether the hourglass is still showing.
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
}

TEST_F(RunBackupTest, ProgressWindowDuringAPass) {
  DialogCreations dialogs;
  // The check runs from inside RunBackup while the pass is under way; the count checked afterwards
  // proves it ran exactly once.
  PostedTask look([&] {
    ASSERT_EQ(dialogs.windows.size(), 1u);
    HWND window = dialogs.windows[0];
    EXPECT_TRUE(IsWindowVisible(window));
    LONG style = GetWindowLongW(window, GWL_STYLE), ex = GetWindowLongW(window, GWL_EXSTYLE);
    // WS_CAPTION is two bits (border and dialog frame), and a modal frame may set one of them, so
    // only having both counts as a title bar.
    EXPECT_NE(style & WS_CAPTION, WS_CAPTION);  // no title bar
    EXPECT_FALSE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);  // kept out of the taskbar
    EXPECT_TRUE(ex & WS_EX_DLGMODALFRAME);

    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    // Twips are 1/1440 inch, so at 96 pixels per inch 5070 by 975 twips would be 338 by 65 pixels.
    EXPECT_EQ(client.right, win::TwipsToPixelsX(5070));
    EXPECT_EQ(client.bottom, win::TwipsToPixelsY(975));
    // Centred with integer division: a 350-pixel window on a 1920-pixel screen gives a left edge
    // of 785.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);

    HWND label = GetDlgItem(window, IDC_LABEL1);
    EXPECT_EQ(win::GetText(label), "Backing up " + first + ". Please wait...");
    EXPECT_TRUE(GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX);  // "&" shown as it is
    // STM_GETICON returns the icon handle, and zero means no icon was set.
    EXPECT_NE(SendDlgItemMessageW(window, IDC_IMAGE1, STM_GETICON, 0, 0), 0);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  });
  look.Post();
  runner.RunBackup();
  EXPECT_EQ(look.runs, 1);
}

TEST_F(RunBackupTest, RequestsDuringAPassReturnAtOnceAndGiveOneMorePass) {
  DialogCreations dialogs;
  bool returnedAtOnce = true;
  PostedTask request([&] {
    for (int i = 0; i < 3; ++i) {
      runner.RunBackup();
      // The count staying at one shows the nested call opened no window of its own, so it returned
      // without running a pass.
      returnedAtOnce = returnedAtOnce && dialogs.windows.size() == 1;
    }
    // Seen only by a pass that starts after this one.
    settings.folderList.push_back(second);
  });
  request.Post();
  runner.RunBackup();
  EXPECT_TRUE(returnedAtOnce);
  EXPECT_EQ(dialogs.windows.size(), 2u);  // three requests, one more pass
  EXPECT_EQ(ReadText(DestinationFolder(backup, second) + "\\b.txt"), "b");
}

// A pass over chosen folders: what is asked for during it is gathered into one more pass, and a
// request for a full pass makes that next pass a full one.
TEST_F(RunBackupTest, RequestsDuringATargetedPassAreMergedIntoOneMore) {
  struct Case {
    const char* name;
    bool fullRequest;
    bool firstCopied, secondCopied;
  } cases[] = {{"targets gathered", false, false, true}, {"a full request wins", true, true, true}};
  settings.folderList = {first, second};
  for (const auto& c : cases) {
    // A fresh folder per case, so a copy left by the earlier case cannot satisfy this one's check.
    std::string other = tree.Path(std::string("other-") + (c.fullRequest ? "full" : "targeted"));
    MakeFolders(other);
    WriteText(other + "\\o.txt", "o");
    std::string copyOfFirst = DestinationFolder(backup, first) + "\\a.txt";
    std::string copyOfSecond = DestinationFolder(backup, second) + "\\b.txt";
    // Both copies are removed first, so any copy found afterwards was made by this case's passes.
    DeleteFileW(win::Widen(copyOfFirst).c_str());
    DeleteFileW(win::Widen(copyOfSecond).c_str());
    // Declared inside the loop, so each case counts only its own progress windows.
    DialogCreations dialogs;
    PostedTask request([&] {
      runner.RunBackupOf({{second, false}});
      if (c.fullRequest) runner.RunBackup();
      runner.RunBackupOf({{second, false}});
    });
    request.Post();
    // The outer pass covers only the new folder, so the first and second copies can come only from
    // the extra pass.
    runner.RunBackupOf({{other, false}});
    EXPECT_EQ(dialogs.windows.size(), 2u) << c.name;
    EXPECT_EQ(ReadText(DestinationFolder(backup, other) + "\\o.txt"), "o") << c.name;
    EXPECT_EQ(GetFileAttributesW(win::Widen(copyOfFirst).c_str()) != INVALID_FILE_ATTRIBUTES,
              c.firstCopied)
        << c.name;
    EXPECT_EQ(ReadText(copyOfSecond) == "b", c.secondCopied) << c.name;
  }
}

TEST_F(RunBackupTest, EmptyListOpensAndClosesTheWindow) {
  settings.folderList.clear();
  DialogCreations dialogs;
  runner.RunBackup();
  ASSERT_EQ(dialogs.windows.size(), 1u);
  EXPECT_FALSE(IsWindow(dialogs.windows[0]));
  EXPECT_TRUE(Names(backup).empty());
}

// Every pass, whoever starts it, is written to the log and handed to the outcome handler (the
// tray icon) once its progress window has gone.
TEST_F(RunBackupTest, EveryPassIsLoggedAndToldAfterItsWindowHasGone) {
  std::wstring log = win::LogFilePath();
  // Deleting the log first means the count of pass headers below covers only this test's three
  // passes.
  DeleteFileW(log.c_str());
  std::string copy = DestinationFolder(backup, first) + "\\a.txt";
  MakeFolders(DestinationFolder(backup, first));
  WriteText(copy, "old");
  // The copy is made 100 s older than its source so the pass tries to replace it, and read-only so
  // that attempt is refused and reported.
  SetModifiedSeconds(copy, ModifiedSeconds(first + "\\a.txt") - 100);
  AddAttributes(copy, FILE_ATTRIBUTE_READONLY);

  DialogCreations dialogs;
  std::vector<PassReport> told;
  runner.SetPassFinishedHandler([&](const PassReport& report) {
    // at() throws rather than reading an empty vector if no progress window was recorded.
    EXPECT_FALSE(IsWindow(dialogs.windows.at(0)));
    told.push_back(report);
  });
  runner.RunBackup();
  runner.RunBackupOf({{second, false}});
  runner.SetPassFinishedHandler(nullptr);
  runner.RunBackup();  // no handler: only logged
  SetFileAttributesW(win::ExtendedPath(copy).c_str(), FILE_ATTRIBUTE_NORMAL);

  ASSERT_EQ(told.size(), 2u);
  ASSERT_EQ(told[0].failures.size(), 1u);
  EXPECT_EQ(told[0].failures[0].kind, FailureKind::ReadOnlyCopyKept);
  EXPECT_EQ(told[0].failures[0].path, first + "\\a.txt");
  // The second pass covered only the second folder, whose single file b.txt is copied.
  EXPECT_EQ(told[1].filesCopied, 1);
  EXPECT_TRUE(told[1].Clean());

  std::string text = ReadText(win::Narrow(log));
  size_t passes = 0;
  // Each match advances the search start by one, so every occurrence is counted once.
  for (size_t at = 0; (at = text.find(" Backup started ", at)) != std::string::npos; ++at) ++passes;
  EXPECT_EQ(passes, 3u);
  EXPECT_NE(text.find("1 failure.\r\n"), std::string::npos);
  EXPECT_NE(
      text.find(" Not copied, the backup copy is read-only and was kept: " + first + "\\a.txt\r\n"),
      std::string::npos);
}

}  // namespace
}  // namespace tv
