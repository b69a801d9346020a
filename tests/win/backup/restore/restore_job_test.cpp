// A restore as the program runs it: a job of the backup runner behind the progress window, told to
// the Restore window that asked for it and never to the tray as a pass.
#include <windows.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_runner_win.h"
#include "backup/restore/restore_index.h"
#include "backup/restore/restore_job_win.h"
#include "backup/restore/restore_run.h"
#include "backup/temp_tree.h"
#include "paths/paths.h"
#include "platform/win/log_win.h"
#include "platform/win/text_win.h"
#include "platform/win/window_win.h"
#include "pump_until_win.h"
#include "settings/memory_store.h"
#include "settings/settings_service.h"
#include "ui/backup_window_win.h"
#include "ui/restore_window.h"
#include "ui/ui_ids.h"

namespace tv {
namespace {

using namespace tv::testing;

// A progress window that keeps every label it is given.
class RecordedView : public ProgressView {
 public:
  explicit RecordedView(std::vector<std::string>& labels) : labels_(labels) {}
  void SetLabel(std::string_view text) override { labels_.emplace_back(text); }

 private:
  std::vector<std::string>& labels_;
};

class Asker : public RestoreListener {
 public:
  void RestoreProgressed(size_t, size_t, const std::string& path) override {
    progressed.push_back(path);
  }
  void RestoreFinished(const RestoreReport& report) override { finished.push_back(report); }
  std::vector<std::string> progressed;
  std::vector<RestoreReport> finished;
};

// The backup holds report.txt; the source's copy was edited since.
class RestoreJobTest : public SourceAndBackupTest {
 protected:
  void SetUp() override {
    SourceAndBackupTest::SetUp();
    MakeFolders(DestinationFolder(backup, source));
    WriteText(CopyOf("report.txt"), "backed up");
    WriteText(source + "\\report.txt", "edited");
    SettingsRecord saved = settings.Snapshot();
    saved.backUpPath = backup;
    saved.folderList = {source};
    ASSERT_TRUE(settings.Save(saved));
  }
  void TearDown() override {
    EXPECT_TRUE(PumpUntil([&] { return !runner.Busy(); }));
    MSG quit;  // the last window out asks the loop to end; these tests have no loop
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  std::vector<RestoreStep> StepsOfReport() {
    WinFileSystem files;
    RestoreIndexResult read = BuildRestoreIndex(files, {backup, {}}, 2);
    IndexId file = *read.index.Locate(source + "\\report.txt")->file;
    return {PlanFileRestore(read.index, file, read.index.FileAt(file).versions.front())};
  }

  MemoryStore store;
  SettingsService settings{store, ""};
  win::AppWindows windows;
  std::vector<std::string> labels;
  BackupRunner runner{settings, windows, [this](PassStop&, std::function<void()>) {
                        return std::make_unique<RecordedView>(labels);
                      }};
};

// The progress window shows the file being restored, the asker learns the outcome, the log has
// the restore's line, and the tray hears of no pass.
TEST_F(RestoreJobTest, TheProgressWindowShowsTheFileAndTheOutcomeGoesToTheAskerNotTheTray) {
  std::wstring log = win::LogFilePath();
  DeleteFileW(log.c_str());
  int passesTold = 0, workEnded = 0;
  runner.SetPassFinishedHandler([&](const PassReport&) { ++passesTold; });
  runner.SetWorkEndedHandler([&] { ++workEnded; });
  Asker asker;
  auto ticket = std::make_shared<RestoreTicket>(asker);
  runner.RunJob(std::make_unique<RestoreJob>(StepsOfReport(), backup, ticket));
  ASSERT_TRUE(PumpUntil([&] { return !runner.Busy(); }));
  runner.SetPassFinishedHandler(nullptr);
  runner.SetWorkEndedHandler(nullptr);

  std::string target = source + "\\report.txt";
  EXPECT_EQ(labels, std::vector<std::string>{"Restoring " + target});
  EXPECT_EQ(asker.progressed, std::vector<std::string>{target});
  ASSERT_EQ(asker.finished.size(), 1u);
  EXPECT_EQ(asker.finished[0].restored, 1u);
  EXPECT_EQ(asker.finished[0].kept, 1u);
  EXPECT_EQ(ReadText(target), "backed up");
  EXPECT_EQ(passesTold, 0);
  EXPECT_EQ(workEnded, 1);
  EXPECT_EQ(runner.LastPassReport().finished, 0);  // no pass ran

  std::string text = ReadText(win::Narrow(log));
  EXPECT_NE(text.find(" Restore started "), std::string::npos) << text;
  EXPECT_NE(text.find(" s: 1 file restored, 0 files were already as chosen, 1 file in the way kept "
                      "as versions, 0 failures.\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Backup started"), std::string::npos) << text;
}

// The asker has gone before its restore ended: nobody is told, not even of what was posted before.
TEST_F(RestoreJobTest, AnAskerThatLeftIsNotTold) {
  Asker asker;
  auto ticket = std::make_shared<RestoreTicket>(asker);
  runner.RunJob(std::make_unique<RestoreJob>(StepsOfReport(), backup, ticket));
  ticket->Leave();
  ASSERT_TRUE(PumpUntil([&] { return !runner.Busy(); }));
  EXPECT_TRUE(asker.progressed.empty());
  EXPECT_TRUE(asker.finished.empty());
}

HWND restoreWindow;
bool closeSent;

void CALLBACK CloseOnceTheBoxShows(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = FindWindowW(L"#32770", L"Restore test");
  if (closeSent || !box || GetWindow(box, GW_OWNER) != restoreWindow) return;
  closeSent = true;
  PostMessageW(restoreWindow, WM_CLOSE, 0, 0);
}

// The Restore window is closed (from the taskbar, by automation or taskkill) while the message
// box telling a failed restore is open: the window goes, and nothing reaches it afterwards.
TEST_F(RestoreJobTest, ClosingTheRestoreWindowWhileItsFailureBoxIsOpen) {
  // A folder stands where the file goes back: the restore fails and says so in a box.
  DeleteFileW(win::ExtendedPath(source + "\\report.txt").c_str());
  MakeFolders(source + "\\report.txt");
  std::string title = "Restore test";
  RestoreWindow restore(title, settings, windows, runner);
  restore.Show(source + "\\report.txt");
  HWND window = FindWindowW(L"#32770", win::Widen("Restore files - " + title).c_str());
  ASSERT_NE(window, nullptr);
  HWND restoreButton = GetDlgItem(window, IDC_RESTORE_RESTORE);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(restoreButton) != FALSE; }));

  // Inside the box's own loop: once the box shows, the window is asked to close.
  restoreWindow = window;
  closeSent = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, CloseOnceTheBoxShows);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_RESTORE_RESTORE, BN_CLICKED),
               reinterpret_cast<LPARAM>(restoreButton));
  EXPECT_TRUE(PumpUntil([&] { return closeSent && !IsWindow(window) && !runner.Busy(); }));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(closeSent);
  EXPECT_FALSE(restore.IsOpen());
  EXPECT_EQ(windows.Count(), 0);
  EXPECT_TRUE(PumpUntil([&] { return !FindWindowW(L"#32770", L"Restore test"); }));
}

}  // namespace
}  // namespace tv
