#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

#include "platform/win/text_win.h"
#include "platform/win/ui_task_win.h"
#include "pump_until_win.h"
#include "settings/settings.h"
#include "watch/change_watch_win.h"
#include "watch/watch_win.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

std::string Utf8(const fs::path& path) { return win::Narrow(path.wstring()); }

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

std::string Label(const std::string& folder) {
  return "Content of " + folder + " has changed. Backing up. Please wait...";
}

// A fresh folder under the temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = fs::path(temp) /
            ("tv-watch-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(next_++));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int next_ = 0;
  fs::path path_;
};

// The window's own procedure counts the messages it is passed.
int shellMessagesSeen = 0;
LRESULT CALLBACK OriginalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHNOTIFY) {
    ++shellMessagesSeen;
    return 7;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateTestWindow(HWND parent = nullptr) {
  static ATOM atom = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OriginalProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TvWatchTest";
    return RegisterClassW(&wc);
  }();
  return CreateWindowExW(0, MAKEINTATOM(atom), L"watch test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                         parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class RecordingTarget : public NotificationTarget {
 public:
  std::vector<std::string> labels;
  std::vector<bool> timerStates;
  int passes = 0;
  void SetWatchTimer(bool enabled) override { timerStates.push_back(enabled); }
  void SetStatusLabel(const std::string& text) override { labels.push_back(text); }
  void BackUpChanges(const PassRequest&) override { ++passes; }
};

class ShellWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shellMessagesSeen = 0;
    window_ = CreateTestWindow();
    ASSERT_TRUE(window_);
    settings_.folderList = {Utf8(docs_.path())};
    settings_.backUpPath = Utf8(docs_.path() / "BackUp");
  }
  void TearDown() override {
    shellNotify_.DeregisterShellNotify();
    Unsubclass(window_);
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  // Sends WM_SHNOTIFY the way the shell does, for the item at path.
  LRESULT SendShellNotify(LONG eventId, const fs::path& item) {
    LPITEMIDLIST pidl = item.empty() ? nullptr : ILCreateFromPathW(item.c_str());
    ShellNotifyItems items = {pidl, nullptr};
    LRESULT result = SendMessageW(window_, WM_SHNOTIFY, reinterpret_cast<WPARAM>(&items), eventId);
    if (pidl) ILFree(pidl);
    return result;
  }

  TempFolder docs_;
  HWND window_ = nullptr;
  RecordingTarget target_;
  SettingsRecord settings_;
  TargetDirectory targets_;
  ShellNotify shellNotify_;
};

TEST_F(ShellWatchTest, SubclassedAndRegisteredWindowGetsInProcessChanges) {
  ASSERT_TRUE(Subclass(window_, "Tessvale"));
  EXPECT_EQ(GetWindowLongPtrW(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassWndProc));
  EXPECT_EQ(GetPropW(window_, L"OldWndProc"), reinterpret_cast<HANDLE>(&OriginalProc));
  SetNotificationTarget(window_, targets_, &target_, &settings_);
  ASSERT_TRUE(shellNotify_.RegisterShellNotify(window_));
  EXPECT_FALSE(shellNotify_.RegisterShellNotify(window_));

  fs::path file = docs_.path() / "note";
  Touch(file);
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, file.c_str(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return target_.passes > 0; }));
  EXPECT_THAT(target_.labels, ElementsAre(Label(Utf8(docs_.path()))));
  EXPECT_EQ(target_.timerStates, (std::vector<bool>{false, true}));
  // Passed on to the window's own procedure after the handling.
  EXPECT_GE(shellMessagesSeen, 1);

  EXPECT_TRUE(shellNotify_.DeregisterShellNotify());
  EXPECT_FALSE(shellNotify_.DeregisterShellNotify());
  EXPECT_TRUE(Unsubclass(window_));
  EXPECT_FALSE(Unsubclass(window_));
  EXPECT_EQ(GetWindowLongPtrW(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OriginalProc));
  EXPECT_EQ(GetPropW(window_, L"OldWndProc"), nullptr);
}

// Watches made again see nothing until they are in place. The first pass stores the backup
// folder's id; watching again for that lost a change made as the monitor said it was watching.
TEST_F(ShellWatchTest, WatchesAreMadeAgainOnlyWhenWhatIsWatchedChanges) {
  struct ArmingTarget : RecordingTarget {
    int armed = 0;
    void WatchesArmed() override { ++armed; }
  } target;
  ChangeWatch watch(target, "Tessvale");
  watch.Attach(window_);
  settings_.backUpType = BackupMode::Immediately;
  watch.Follow(settings_);
  ASSERT_TRUE(PumpUntil([&] { return target.armed == 1; }));

  SettingsRecord marked = settings_;
  marked.backUpMark = {"id", 7, "Label"};
  marked.backUpFreq = settings_.backUpFreq + 1;
  watch.Follow(marked);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(target.armed, 1) << "the same folders watched again";
  Touch(docs_.path() / "new.txt");
  EXPECT_TRUE(PumpUntil([&] { return target.passes > 0; })) << "the watches kept see changes";

  SettingsRecord another = marked;
  another.folderList.push_back(Utf8(docs_.path() / "Other"));
  watch.Follow(another);
  EXPECT_TRUE(PumpUntil([&] { return target.armed == 2; }));
  watch.Stop();
}

TEST_F(ShellWatchTest, DecidesFromTheItemsPathAndName) {
  ASSERT_TRUE(Subclass(window_, "Tessvale"));
  SetNotificationTarget(window_, targets_, &target_, &settings_);
  fs::create_directories(docs_.path() / "BackUp");
  fs::path inside = docs_.path() / "BackUp" / "copy";
  fs::path listed = docs_.path() / "report";
  Touch(inside);
  Touch(listed);

  EXPECT_EQ(SendShellNotify(SHCNE_UPDATEITEM, inside), 7);
  EXPECT_EQ(target_.passes, 0);
  // The first item of these two is no identifier list; it must not be looked at.
  ShellNotifyItems bogus = {reinterpret_cast<LPCITEMIDLIST>(uintptr_t{12}), nullptr};
  SendMessageW(window_, WM_SHNOTIFY, reinterpret_cast<WPARAM>(&bogus), SHCNE_UPDATEIMAGE);
  SendMessageW(window_, WM_SHNOTIFY, reinterpret_cast<WPARAM>(&bogus), SHCNE_FREESPACE);
  EXPECT_EQ(SendShellNotify(SHCNE_UPDATEITEM, {}), 7);
  EXPECT_EQ(target_.passes, 0);
  EXPECT_EQ(target_.timerStates, (std::vector<bool>{true, true, true, true}));

  EXPECT_EQ(SendShellNotify(SHCNE_UPDATEITEM, listed), 7);
  EXPECT_EQ(target_.passes, 1);
  EXPECT_THAT(target_.labels, ElementsAre(Label(Utf8(docs_.path()))));
  EXPECT_EQ(shellMessagesSeen, 5);
}

// A notification only asks for passes (the runner runs them on its own thread): the window is
// still there afterwards and gets the message too, once per notification.
TEST_F(ShellWatchTest, ANotificationAsksForItsPassesAndReturns) {
  settings_.folderList = {Utf8(docs_.path()), Utf8(docs_.path())};
  ASSERT_TRUE(Subclass(window_, "Tessvale"));
  SetNotificationTarget(window_, targets_, &target_, &settings_);
  fs::path file = docs_.path() / "report";
  Touch(file);
  EXPECT_EQ(SendShellNotify(SHCNE_UPDATEITEM, file), 7);
  EXPECT_EQ(target_.passes, 2);  // one per matching entry; the runner merges them
  EXPECT_EQ(target_.timerStates, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(shellMessagesSeen, 1);
  EXPECT_TRUE(IsWindow(window_));
}

// Collects what the folder watcher reports, on this thread, as the monitor window does.
class FolderWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "sub" / "deeper");
    fs::create_directories(root_.path() / "BackUp" / "C");
  }
  void TearDown() override { watcher_->Stop(); }
  void Reported(WatchReport report) {
    if (report.armed) ++armed_;
    if (!report.changes.empty()) batches_.push_back(report.changes);
    for (auto& change : report.changes) seen_.push_back(change);
    for (auto& note : report.notes) notes_.push_back(note);
  }
  bool Seen(const fs::path& folder, ChangeKind kind) {
    return std::any_of(seen_.begin(), seen_.end(), [&](const FolderChange& change) {
      return change.folder == Utf8(folder) && change.kind == kind;
    });
  }
  bool WaitFor(const fs::path& folder, ChangeKind kind = ChangeKind::InFolder) {
    return PumpUntil([&] { return Seen(folder, kind); });
  }
  // Starts on folders and waits until the watches are in place.
  bool StartOn(const std::vector<std::string>& folders, LeaveOut leaveOut = {}) {
    int before = armed_;
    watcher_->Start({folders, Utf8(root_.path() / "BackUp"), std::move(leaveOut)},
                    tasks_.poster(), [this](WatchReport report) { Reported(std::move(report)); });
    return PumpUntil([&] { return armed_ > before; });
  }
  bool StartOn(const fs::path& folder, LeaveOut leaveOut = {}) {
    return StartOn(std::vector<std::string>{Utf8(folder)}, std::move(leaveOut));
  }
  // Short periods, so that what the watcher checks by itself happens within a test.
  void UseOptions(size_t maxFolderWatches) {
    FolderWatcherOptions options;
    options.maxFolderWatches = maxFolderWatches;
    options.periods = {std::chrono::milliseconds(50), std::chrono::milliseconds(50),
                       std::chrono::milliseconds(200)};
    watcher_ = std::make_unique<FolderWatcher>(options);
  }

  TempFolder root_;
  win::UiTasks tasks_;
  std::unique_ptr<FolderWatcher> watcher_ = std::make_unique<FolderWatcher>();
  std::vector<std::vector<FolderChange>> batches_;
  std::vector<FolderChange> seen_;
  std::vector<std::string> notes_;
  int armed_ = 0;
};

TEST_F(FolderWatcherTest, ReportsChangesAtEveryDepthButNotInTheBackUpFolder) {
  ASSERT_TRUE(StartOn(root_.path()));

  Touch(root_.path() / "a.txt");
  EXPECT_TRUE(WaitFor(root_.path()));
  Touch(root_.path() / "sub" / "deeper" / "b.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "deeper"));

  // A folder made after the start is watched before it is reported, as a new tree.
  fs::create_directory(root_.path() / "new");
  EXPECT_TRUE(WaitFor(root_.path() / "new", ChangeKind::NewFolder));
  Touch(root_.path() / "new" / "c.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "new"));

  // The root's watch sees these in order: the backup folder's changes first.
  seen_.clear();
  Touch(root_.path() / "BackUp" / "C" / "copy.txt");
  Touch(root_.path() / "BackUp" / "copy.txt");
  Touch(root_.path() / "d.txt");
  EXPECT_TRUE(WaitFor(root_.path()));
  for (const auto& change : seen_)
    EXPECT_EQ(change.folder.find("BackUp"), std::string::npos) << change.folder;
  EXPECT_THAT(notes_, IsEmpty());
}

// A program's save is a burst: a temporary file written and renamed over the document, beside
// its owner file. It is told once, as one change of the folder.
TEST_F(FolderWatcherTest, AnEditorLikeSaveIsOneChange) {
  Touch(root_.path() / "report.docx");
  Touch(root_.path() / "~$report.docx");
  ASSERT_TRUE(StartOn(root_.path(), LeaveOut(DefaultLeaveOutPatterns(), true, false)));
  Touch(root_.path() / "report.tmp");
  fs::rename(root_.path() / "report.tmp", root_.path() / "report.docx");
  Touch(root_.path() / "~$report.docx");
  EXPECT_TRUE(WaitFor(root_.path()));
  PumpUntil([] { return false; }, 1000);
  EXPECT_EQ(batches_.size(), 1u);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].kind, ChangeKind::InFolder);
}

// What a pass leaves out asks for nothing: the default patterns, a pattern of the user's, the
// program's own temporary copies. Hidden items (under Wine a dot name is hidden) are backed up,
// so they are watched.
TEST_F(FolderWatcherTest, LeftOutItemsAskForNothingHiddenOnesAreWatched) {
  fs::create_directories(root_.path() / ".hidden" / "inner");
  fs::create_directories(root_.path() / "node_modules" / "lib");
  std::vector<std::string> patterns = DefaultLeaveOutPatterns();
  patterns.push_back("node_modules\\");
  ASSERT_TRUE(StartOn(root_.path(), LeaveOut(patterns, true, false, {Utf8(root_.path())})));
  Touch(root_.path() / "~$report.docx");
  Touch(root_.path() / "Thumbs.db");
  Touch(root_.path() / "node_modules" / "lib" / "x.js");
  fs::create_directory(root_.path() / "node_modules" / "new");
  Touch(root_.path() / "sub" / "~tv12-3.tmp");
  Touch(root_.path() / ".hidden" / "inner" / "a.txt");
  EXPECT_TRUE(WaitFor(root_.path() / ".hidden" / "inner"));
  PumpUntil([] { return false; }, 1000);
  for (const auto& change : seen_)
    EXPECT_EQ(change.folder, Utf8(root_.path() / ".hidden" / "inner"))
        << static_cast<int>(change.kind);
}

// Changes close together come as one report, each folder and kind once in it.
TEST_F(FolderWatcherTest, ABurstIsReportedOnceEachFolderAndKindOnce) {
  ASSERT_TRUE(StartOn(root_.path()));
  for (int i = 0; i < 5; ++i) {
    Touch(root_.path() / ("one" + std::to_string(i) + ".txt"));
    Touch(root_.path() / "sub" / ("two" + std::to_string(i) + ".txt"));
  }
  ASSERT_TRUE(PumpUntil([&] {
    return Seen(root_.path(), ChangeKind::InFolder) &&
           Seen(root_.path() / "sub", ChangeKind::InFolder);
  }));
  for (const auto& batch : batches_)
    for (size_t i = 0; i < batch.size(); ++i)
      for (size_t j = i + 1; j < batch.size(); ++j) EXPECT_FALSE(batch[i] == batch[j]);
}

// More changes than a read's buffer holds: the folder is reported, as changed or as overflowed.
TEST_F(FolderWatcherTest, ABurstOfChangesIsCovered) {
  ASSERT_TRUE(StartOn(root_.path()));
  for (int i = 0; i < 300; ++i)
    Touch(root_.path() / "sub" / (std::string(120, 'n') + std::to_string(i)));
  EXPECT_TRUE(PumpUntil([&] {
    return Seen(root_.path() / "sub", ChangeKind::InFolder) ||
           Seen(root_.path() / "sub", ChangeKind::Overflow);
  }));
}

TEST_F(FolderWatcherTest, RemovedFoldersAreDroppedAndStartRearms) {
  ASSERT_TRUE(StartOn(root_.path()));
  // Moved out of the tree: its watches go, and with them the hold on its folders (under Wine a
  // folder a watch holds cannot be deleted).
  TempFolder other;
  fs::rename(root_.path() / "sub", other.path() / "sub");
  EXPECT_TRUE(PumpUntil([&] {
    std::error_code ignored;
    fs::remove_all(other.path() / "sub", ignored);
    return !fs::exists(other.path() / "sub");
  }));

  ASSERT_TRUE(StartOn(other.path()));
  seen_.clear();
  Touch(root_.path() / "old-list.txt");
  Touch(other.path() / "new-list.txt");
  EXPECT_TRUE(WaitFor(other.path()));
  EXPECT_FALSE(Seen(root_.path(), ChangeKind::InFolder));

  // Stopped: nothing more is reported, and a second Stop is harmless.
  watcher_->Stop();
  seen_.clear();
  Touch(other.path() / "after-stop.txt");
  PumpUntil([] { return false; }, 500);
  EXPECT_THAT(seen_, IsEmpty());
  watcher_->Stop();
}

// The watch restarted with other leave-out rules while its thread is busy with changes: each
// start works on its own copy of the rules, and once the last one is armed only its rules count.
TEST_F(FolderWatcherTest, RestartsWithNewLeaveOutRulesWhileTheThreadRuns) {
  ASSERT_TRUE(StartOn(root_.path(), LeaveOut({"*.log"}, true, false)));
  for (int i = 0; i < 20; ++i) {
    Touch(root_.path() / "sub" / ("busy" + std::to_string(i) + ".txt"));
    Touch(root_.path() / "sub" / ("busy" + std::to_string(i) + ".log"));
    std::vector<std::string> rules = {i % 2 ? "*.log" : "*.txt"};
    watcher_->Start({{Utf8(root_.path())}, Utf8(root_.path() / "BackUp"), LeaveOut(rules, true, false)},
                    tasks_.poster(), [this](WatchReport report) { Reported(std::move(report)); });
  }
  ASSERT_TRUE(StartOn(root_.path(), LeaveOut({"*.txt"}, true, false)));
  seen_.clear();
  Touch(root_.path() / "sub" / "left-out.txt");
  Touch(root_.path() / "sub" / "deeper" / "kept.log");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "deeper"));
  PumpUntil([] { return false; }, 500);
  EXPECT_FALSE(Seen(root_.path() / "sub", ChangeKind::InFolder));
}

TEST_F(FolderWatcherTest, MissingFoldersAreSkipped) {
  ASSERT_TRUE(StartOn({Utf8(root_.path() / "absent"), "", Utf8(root_.path() / "sub")}));
  Touch(root_.path() / "sub" / "deeper" / "e.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "deeper"));
  EXPECT_THAT(notes_, ElementsAre(MissingFolderNote(Utf8(root_.path() / "absent"))));
}

// A listed folder made after the start, and one deleted and made again, are watched as soon as
// they exist, and reported as new trees (their contents are then backed up).
TEST_F(FolderWatcherTest, ListedFolderMadeLaterOrMadeAgainIsWatched) {
  UseOptions(8192);
  fs::path listed = root_.path() / "later";
  ASSERT_TRUE(StartOn(listed));
  fs::create_directories(listed / "inner");
  Touch(listed / "inner" / "x.txt");
  ASSERT_TRUE(WaitFor(listed, ChangeKind::NewFolder));
  Touch(listed / "inner" / "y.txt");
  EXPECT_TRUE(WaitFor(listed / "inner"));
  EXPECT_THAT(notes_, ElementsAre(MissingFolderNote(Utf8(listed)), FolderBackNote(Utf8(listed))));

  // Moved away (under Wine a folder that a watch holds open cannot be deleted from inside
  // Wine; the end-to-end test deletes it from outside) and made again.
  seen_.clear();
  TempFolder away;
  fs::rename(listed, away.path() / "later");
  fs::create_directory(listed);
  Touch(listed / "z.txt");
  ASSERT_TRUE(WaitFor(listed, ChangeKind::NewFolder));
  seen_.clear();
  Touch(listed / "w.txt");
  EXPECT_TRUE(WaitFor(listed));
}

// Past the limit of watches, folders are listed again periodically: a changed file, a new
// subfolder and what lands in it are all reported, and the log says so.
TEST_F(FolderWatcherTest, FoldersPastTheWatchLimitAreListedAgain) {
  UseOptions(1);
  ASSERT_TRUE(StartOn(root_.path()));
  ASSERT_TRUE(PumpUntil([&] { return !notes_.empty(); }));
  EXPECT_THAT(notes_, ElementsAre(ScanningNote(2)));  // sub and sub\deeper

  Touch(root_.path() / "sub" / "deeper" / "f.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "deeper"));
  fs::create_directory(root_.path() / "sub" / "added");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "added", ChangeKind::NewFolder));
  seen_.clear();
  Touch(root_.path() / "sub" / "added" / "g.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "added"));
  // Nothing changed: nothing reported.
  seen_.clear();
  PumpUntil([] { return false; }, 300);
  EXPECT_THAT(seen_, IsEmpty());
}

}  // namespace
}  // namespace tv
