// The backup runner as the program uses it: the pass on a worker thread behind the progress window,
// the requests queued meanwhile, other jobs run the same way, and the stop when the process ends.
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "backup/pass/backup_runner_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/posted_task.h"
#include "backup/temp_tree.h"
#include "paths/paths.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "pump_until_win.h"
#include "settings/memory_store.h"
#include "settings/settings_service.h"
#include "ui/backup_ids.h"
#include "ui/backup_window_win.h"

namespace tv {
namespace {

using namespace tv::testing;

// Every dialog window created on this thread while the object lives: the progress windows.
class DialogCreations {
 public:
  DialogCreations() : hook_(SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId())) {
    created_ = &windows;
  }
  ~DialogCreations() {
    UnhookWindowsHookEx(hook_);
    created_ = nullptr;
  }
  std::vector<HWND> windows;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t name[16] = {};
    if (code == HCBT_CREATEWND && created_ &&
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16) && !wcscmp(name, L"#32770"))
      created_->push_back(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline std::vector<HWND>* created_ = nullptr;
  HHOOK hook_;
};

// A job that shows a label and then holds the worker until released (or stopped). The test keeps
// the hold; the runner owns the job.
struct HeldJob {
  std::atomic<bool> release{false};
  std::atomic<bool> sawStop{false};
  std::string label;
  int finished = 0;          // its outcome told, on the window thread
  bool cancellable = false;  // offers Cancel, which ends it as a stop does
  std::atomic<bool> cancelled{false};

  class Job : public RunnerJob {
   public:
    explicit Job(HeldJob& hold) : hold_(hold) {}
    void Run(JobProgress& progress) override {
      progress.SetLabel(hold_.label);
      progress.HandlePendingEvents();
      while (!hold_.release && !hold_.cancelled) {
        if (progress.StopRequested()) {
          hold_.sawStop = true;
          break;
        }
        Sleep(5);
      }
    }
    void Finished() override { ++hold_.finished; }
    bool Cancellable() const override { return hold_.cancellable; }
    void Cancel() override { hold_.cancelled = true; }

   private:
    HeldJob& hold_;
  };
  std::unique_ptr<RunnerJob> Job() { return std::make_unique<class Job>(*this); }
};

// A job that tells its end into a list, after the passes have told theirs.
class TellingJob : public RunnerJob {
 public:
  explicit TellingJob(std::vector<std::string>& told) : told_(told) {}
  void Run(JobProgress&) override {}
  void Finished() override { told_.push_back("job"); }

 private:
  std::vector<std::string>& told_;
};

class BackupRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first = tree.Path("Tom & Jerry");
    second = tree.Path("second");
    backup = tree.Path("bk");
    for (const auto& f : {first, second, backup}) MakeFolders(f);
    WriteText(first + "\\a.txt", "a");
    WriteText(second + "\\b.txt", "b");
    Change([&](SettingsRecord& s) {
      s.folderList = {first};
      s.backUpPath = backup;
    });
  }
  void TearDown() override {
    EXPECT_TRUE(PumpUntil([&] { return !runner.Busy(); }));
    MSG quit;  // the last window out asks the loop to end; these tests have no loop
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  bool WaitUntilIdle() {
    return PumpUntil([&] { return !runner.Busy(); });
  }
  // The settings edited and saved, as the folder list's Close saves them.
  void Change(const std::function<void(SettingsRecord&)>& edit) {
    SettingsRecord s = settings.Snapshot();
    edit(s);
    ASSERT_TRUE(settings.Save(s));
  }

  TempTree tree;
  std::string first, second, backup;
  MemoryStore store;
  SettingsService settings{store, ""};
  win::AppWindows windows;  // the progress window and the runner count themselves in and out
  BackupRunner runner{settings, windows, [this](PassStop& stop, std::function<void()> ending) {
                        return std::make_unique<BackUp>(windows, stop, std::move(ending));
                      }};
};

TEST_F(BackupRunnerTest, ReturnsAtOnceAndCopiesBehindItsProgressWindow) {
  DialogCreations dialogs;
  int windowsBefore = windows.Count();
  runner.RunBackup();
  EXPECT_TRUE(runner.Busy());
  ASSERT_EQ(dialogs.windows.size(), 1u);
  EXPECT_TRUE(IsWindowVisible(dialogs.windows[0]));
  EXPECT_GT(windows.Count(), windowsBefore);  // the loop runs while the pass does
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(ReadText(DestinationFolder(backup, first) + "\\a.txt"), "a");
  EXPECT_FALSE(IsWindow(dialogs.windows[0]));  // closed at the end of the pass
  EXPECT_EQ(windows.Count(), windowsBefore);
}

// The window thread stays free while the work runs: its messages are handled, and the label
// follows what the worker posts.
TEST_F(BackupRunnerTest, ProgressWindowWhileTheWorkRuns) {
  DialogCreations dialogs;
  HeldJob held;
  held.label = ProgressText(first);
  runner.RunJob(held.Job());
  ASSERT_EQ(dialogs.windows.size(), 1u);
  HWND window = dialogs.windows[0];
  HWND label = GetDlgItem(window, IDC_LABEL1);
  ASSERT_TRUE(PumpUntil([&] { return win::GetText(label) == held.label; }));
  PostedTask mail;
  mail.Post();
  ASSERT_TRUE(PumpUntil([&] { return mail.runs == 1; }));

  EXPECT_TRUE(IsWindowVisible(window));
  LONG style = GetWindowLongW(window, GWL_STYLE), ex = GetWindowLongW(window, GWL_EXSTYLE);
  EXPECT_NE(style & WS_CAPTION, WS_CAPTION);  // no title bar
  EXPECT_FALSE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);  // kept out of the taskbar
  EXPECT_TRUE(ex & WS_EX_DLGMODALFRAME);
  RECT client, outer;
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  EXPECT_EQ(client.right, win::TwipsToPixelsX(5070));
  EXPECT_EQ(client.bottom, win::TwipsToPixelsY(975));
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
  EXPECT_EQ(win::GetText(label), "Backing up " + first + ". Please wait...");
  EXPECT_TRUE(GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX);  // "&" shown as it is
  EXPECT_NE(SendDlgItemMessageW(window, IDC_IMAGE1, STM_GETICON, 0, 0), 0);
  // Esc and Enter do not close it: the work does.
  SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindow(window));

  held.release = true;
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_FALSE(IsWindow(window));
}

// Work that can be cancelled (a verification) gets a Cancel below the label, in a window grown to
// hold it; a click reaches the job once, and the work ends by itself. Other work has none.
TEST_F(BackupRunnerTest, CancelInTheProgressWindowForWorkThatCanBeCancelled) {
  DialogCreations dialogs;
  HeldJob plain;
  runner.RunJob(plain.Job());
  ASSERT_EQ(dialogs.windows.size(), 1u);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialogs.windows[0], IDC_BACKUP_CANCEL)));
  plain.release = true;
  ASSERT_TRUE(WaitUntilIdle());

  HeldJob held;
  held.cancellable = true;
  runner.RunJob(held.Job());
  ASSERT_EQ(dialogs.windows.size(), 2u);
  HWND window = dialogs.windows[1];
  HWND cancel = GetDlgItem(window, IDC_BACKUP_CANCEL);
  ASSERT_TRUE(IsWindowVisible(cancel));
  EXPECT_EQ(win::GetText(cancel), "Cancel");
  RECT client, button, label;
  GetClientRect(window, &client);
  GetWindowRect(cancel, &button);
  GetWindowRect(GetDlgItem(window, IDC_LABEL1), &label);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&button), 2);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&label), 2);
  EXPECT_GT(client.bottom, win::TwipsToPixelsY(975));
  EXPECT_GE(button.top, label.bottom);  // below the label, inside the window
  EXPECT_LE(button.bottom, client.bottom);
  EXPECT_LE(button.right, client.right);
  SendMessageW(cancel, BM_CLICK, 0, 0);
  EXPECT_TRUE(held.cancelled);
  EXPECT_FALSE(IsWindowEnabled(cancel));  // once is enough
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_FALSE(held.sawStop);  // its own Cancel, not the program's stop
  EXPECT_EQ(held.finished, 1);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(BackupRunnerTest, RequestsDuringAPassReturnAtOnceAndGiveOneMorePass) {
  DialogCreations dialogs;
  runner.RunBackup();
  for (int i = 0; i < 3; ++i) runner.RunBackup();
  EXPECT_EQ(dialogs.windows.size(), 1u);  // no pass inside the pass
  // Seen only by a pass that starts after this one.
  Change([&](SettingsRecord& s) { s.folderList.push_back(second); });
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(dialogs.windows.size(), 2u);  // three requests, one more pass
  EXPECT_EQ(ReadText(DestinationFolder(backup, second) + "\\b.txt"), "b");
}

// A pass over chosen folders: what is asked for during it is gathered into one more pass, and a
// request for a full pass makes that next pass a full one.
TEST_F(BackupRunnerTest, RequestsDuringATargetedPassAreMergedIntoOneMore) {
  struct Case {
    const char* name;
    bool fullRequest;
    bool firstCopied, secondCopied;
  } cases[] = {{"targets gathered", false, false, true}, {"a full request wins", true, true, true}};
  Change([&](SettingsRecord& s) { s.folderList = {first, second}; });
  for (const auto& c : cases) {
    std::string other = tree.Path(std::string("other-") + (c.fullRequest ? "full" : "targeted"));
    MakeFolders(other);
    WriteText(other + "\\o.txt", "o");
    std::string copyOfFirst = DestinationFolder(backup, first) + "\\a.txt";
    std::string copyOfSecond = DestinationFolder(backup, second) + "\\b.txt";
    DeleteFileW(win::Widen(copyOfFirst).c_str());
    DeleteFileW(win::Widen(copyOfSecond).c_str());
    DialogCreations dialogs;
    runner.RunBackupOf({{other, false}});
    runner.RunBackupOf({{second, false}});
    if (c.fullRequest) runner.RunBackup();
    runner.RunBackupOf({{second, false}});
    ASSERT_TRUE(WaitUntilIdle()) << c.name;
    EXPECT_EQ(dialogs.windows.size(), 2u) << c.name;
    EXPECT_EQ(ReadText(DestinationFolder(backup, other) + "\\o.txt"), "o") << c.name;
    EXPECT_EQ(Exists(copyOfFirst), c.firstCopied) << c.name;
    EXPECT_EQ(ReadText(copyOfSecond) == "b", c.secondCopied) << c.name;
  }
}

// Other work (a restore) runs the same way: in turn with the passes, behind its own progress
// window; it tells its own outcome and is never reported as a pass. Every piece of work's end is
// told to the work-ended handler.
TEST_F(BackupRunnerTest, JobsRunInTurnWithThePassesAndAreNotReportedAsPasses) {
  DialogCreations dialogs;
  std::vector<std::string> order;
  int ended = 0;
  runner.SetPassFinishedHandler([&](const PassReport&) { order.push_back("pass"); });
  runner.SetWorkEndedHandler([&] { ++ended; });
  runner.RunBackup();
  runner.RunJob(std::make_unique<TellingJob>(order));
  runner.RunBackup();  // merged into one pass, run before the job that waited
  ASSERT_TRUE(WaitUntilIdle());
  runner.SetPassFinishedHandler(nullptr);
  runner.SetWorkEndedHandler(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"pass", "pass", "job"}));
  EXPECT_EQ(ended, 3);
  EXPECT_EQ(dialogs.windows.size(), 3u);
  EXPECT_EQ(runner.LastPassReport().filesSeen, 1);  // the last pass's, not the job's
}

// A pass held back (while the monitor is paused) never starts by itself, not even when other
// work ends; released, it runs.
TEST_F(BackupRunnerTest, AHeldPassWaitsInTheQueueUntilReleased) {
  std::string copy = DestinationFolder(backup, first) + "\\a.txt";
  EXPECT_FALSE(runner.ReleaseHeldPass());  // nothing held
  runner.HoldPass(PassRequest::Of({{first, false}}));
  EXPECT_FALSE(runner.Busy());
  std::vector<std::string> told;
  runner.RunJob(std::make_unique<TellingJob>(told));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(told, std::vector<std::string>{"job"});
  EXPECT_FALSE(Exists(copy));
  EXPECT_TRUE(runner.ReleaseHeldPass());
  EXPECT_TRUE(runner.Busy());
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(ReadText(copy), "a");
  EXPECT_FALSE(runner.ReleaseHeldPass());  // released once
}

TEST_F(BackupRunnerTest, EmptyListOpensAndClosesTheWindow) {
  Change([](SettingsRecord& s) { s.folderList.clear(); });
  DialogCreations dialogs;
  runner.RunBackup();
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(dialogs.windows.size(), 1u);
  EXPECT_FALSE(IsWindow(dialogs.windows[0]));
  EXPECT_TRUE(Names(backup).empty());
}

// Every pass, whoever starts it, is written to the log and handed to the outcome handler (the
// tray icon) once its progress window has gone.
TEST_F(BackupRunnerTest, EveryPassIsLoggedAndToldAfterItsWindowHasGone) {
  std::wstring log = win::LogFilePath();
  DeleteFileW(log.c_str());
  std::string copy = DestinationFolder(backup, first) + "\\a.txt";
  MakeFolders(DestinationFolder(backup, first));
  WriteText(copy, "old");
  SetModifiedSeconds(copy, ModifiedSeconds(first + "\\a.txt") - 100);
  AddAttributes(copy, FILE_ATTRIBUTE_READONLY);

  DialogCreations dialogs;
  std::vector<PassReport> told;
  runner.SetPassFinishedHandler([&](const PassReport& report) {
    EXPECT_FALSE(IsWindow(dialogs.windows.at(told.size())));
    told.push_back(report);
  });
  runner.RunBackup();
  ASSERT_TRUE(WaitUntilIdle());
  runner.RunBackupOf({{second, false}});
  ASSERT_TRUE(WaitUntilIdle());
  runner.SetPassFinishedHandler(nullptr);
  runner.RunBackup();  // no handler: only logged
  ASSERT_TRUE(WaitUntilIdle());
  SetFileAttributesW(win::ExtendedPath(copy).c_str(), FILE_ATTRIBUTE_NORMAL);

  ASSERT_EQ(told.size(), 2u);
  ASSERT_EQ(told[0].failures.size(), 1u);
  EXPECT_EQ(told[0].failures[0].kind, FailureKind::ReadOnlyCopyKept);
  EXPECT_EQ(told[0].failures[0].path, first + "\\a.txt");
  EXPECT_EQ(told[1].filesCopied, 1);
  EXPECT_TRUE(told[1].Clean());
  EXPECT_GT(told[1].finished, 0);

  std::string text = ReadText(win::Narrow(log));
  size_t passes = 0;
  for (size_t at = 0; (at = text.find(" Backup started ", at)) != std::string::npos; ++at) ++passes;
  EXPECT_EQ(passes, 3u);
  EXPECT_NE(text.find("1 failure.\r\n"), std::string::npos);
  EXPECT_NE(
      text.find(" Not copied, the backup copy is read-only and was kept: " + first + "\\a.txt\r\n"),
      std::string::npos);
}

// The process is ending: the work stops at its next file and is waited for; what was queued
// never runs, and neither does anything asked for later.
TEST_F(BackupRunnerTest, StopAndWaitEndsTheWorkAndWhatWaited) {
  DialogCreations dialogs;
  HeldJob held;
  int told = 0;
  runner.SetPassFinishedHandler([&](const PassReport&) { ++told; });
  runner.RunJob(held.Job());
  runner.RunBackup();
  runner.HoldPass(PassRequest::Full());
  EXPECT_TRUE(runner.StopAndWait(std::chrono::seconds(10)));
  EXPECT_TRUE(held.sawStop);
  runner.RunBackup();
  EXPECT_FALSE(runner.ReleaseHeldPass());
  ASSERT_TRUE(WaitUntilIdle());
  runner.SetPassFinishedHandler(nullptr);
  EXPECT_EQ(held.finished, 1);  // the stopped job told its end
  EXPECT_EQ(told, 0);           // no pass ran
  EXPECT_EQ(dialogs.windows.size(), 1u);
  EXPECT_FALSE(Exists(DestinationFolder(backup, first) + "\\a.txt"));
}

// A pass stopped among many copies: each copy is whole or not there, and no temporary file is
// left in the backup.
TEST_F(BackupRunnerTest, AStoppedPassLeavesNoTemporaryFile) {
  constexpr size_t kFiles = 1000;
  std::string content(16 * 1024, 'x');
  for (size_t i = 0; i < kFiles; ++i)
    WriteText(first + "\\f" + std::to_string(i) + ".bin", content);
  runner.RunBackup();
  std::string copies = DestinationFolder(backup, first);
  // Stopped once some copies are there, while others are being written.
  PumpUntil([&] { return Names(copies).size() > 20; });
  EXPECT_TRUE(runner.StopAndWait());
  ASSERT_TRUE(WaitUntilIdle());
  size_t whole = 0;
  for (const std::string& name : Names(copies)) {
    EXPECT_FALSE(TemporaryFileWriter(name).has_value()) << name;
    if (name.ends_with(".bin")) {
      EXPECT_EQ(std::filesystem::file_size(win::Widen(copies + "\\" + name)), content.size())
          << name;
      ++whole;
    }
  }
  // Stopped before its end, unless the machine copied everything before the stop came.
  EXPECT_TRUE(runner.LastPassReport().stopped || whole == kFiles);
}

}  // namespace
}  // namespace tv
