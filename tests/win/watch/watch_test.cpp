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
#include "pump_until_win.h"
#include "settings/settings.h"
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

// A message-only window that collects what the folder watcher reports.
class FolderWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window_);
    SetWindowSubclass();
    fs::create_directories(root_.path() / "sub" / "deeper");
    fs::create_directories(root_.path() / "BackUp" / "C");
  }
  void TearDown() override {
    watcher_->Stop();
    DestroyWindow(window_);
  }
  void SetWindowSubclass() {
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<FolderWatcherTest*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_FOLDER_CHANGED) {
      ++self->messages_;
      if (self->takeOnMessage_) self->Take();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  void Take() {
    for (auto& change : watcher_->TakeChanges()) seen_.push_back(change);
    for (auto& note : watcher_->TakeNotes()) notes_.push_back(note);
  }
  bool Seen(const fs::path& folder, ChangeKind kind) {
    return std::any_of(seen_.begin(), seen_.end(), [&](const FolderChange& change) {
      return change.folder == Utf8(folder) && change.kind == kind;
    });
  }
  bool WaitFor(const fs::path& folder, ChangeKind kind = ChangeKind::InFolder) {
    return PumpUntil([&] { return Seen(folder, kind); });
  }
  bool WaitForWatches(size_t count) {
    return PumpUntil([&] { return watcher_->WatchedFolderCount() == count; });
  }
  void StartOn(const fs::path& folder) {
    watcher_->Start(window_, {Utf8(folder)}, Utf8(root_.path() / "BackUp"));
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
  HWND window_ = nullptr;
  std::unique_ptr<FolderWatcher> watcher_ = std::make_unique<FolderWatcher>();
  std::vector<FolderChange> seen_;
  std::vector<std::string> notes_;
  int messages_ = 0;
  bool takeOnMessage_ = true;
};

TEST_F(FolderWatcherTest, ReportsChangesAtEveryDepthButNotInTheBackUpFolder) {
  StartOn(root_.path());
  // Armed when Start returns: root, sub and sub\deeper; the backup folder has none.
  ASSERT_EQ(watcher_->WatchedFolderCount(), 3u);
  EXPECT_EQ(watcher_->ScannedFolderCount(), 0u);

  Touch(root_.path() / "a.txt");
  EXPECT_TRUE(WaitFor(root_.path()));
  Touch(root_.path() / "sub" / "deeper" / "b.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "deeper"));

  // A folder made after the start is watched before it is reported, as a new tree.
  fs::create_directory(root_.path() / "new");
  EXPECT_TRUE(WaitFor(root_.path() / "new", ChangeKind::NewFolder));
  EXPECT_EQ(watcher_->WatchedFolderCount(), 4u);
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

// A pass leaves hidden items alone (under Wine a dot name is hidden): they need no watch, and
// their changes ask for no pass.
TEST_F(FolderWatcherTest, HiddenItemsAskForNothing) {
  fs::create_directories(root_.path() / ".hidden" / "inner");
  StartOn(root_.path());
  ASSERT_EQ(watcher_->WatchedFolderCount(), 3u);
  Touch(root_.path() / ".hidden" / "a.txt");
  Touch(root_.path() / ".dotfile");
  fs::create_directory(root_.path() / ".newhidden");
  Touch(root_.path() / "sub" / "z.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub"));
  PumpUntil([] { return false; }, 200);
  for (const auto& change : seen_)
    EXPECT_EQ(change.folder, Utf8(root_.path() / "sub")) << static_cast<int>(change.kind);
  EXPECT_EQ(watcher_->WatchedFolderCount(), 3u);
}

TEST_F(FolderWatcherTest, PostsOnceUntilTheQueueIsDrained) {
  takeOnMessage_ = false;
  StartOn(root_.path());
  ASSERT_EQ(watcher_->WatchedFolderCount(), 3u);
  Touch(root_.path() / "one.txt");
  ASSERT_TRUE(PumpUntil([&] { return messages_ == 1; }));
  Touch(root_.path() / "two.txt");
  Touch(root_.path() / "sub" / "three.txt");
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(messages_, 1);
  Take();
  EXPECT_TRUE(Seen(root_.path(), ChangeKind::InFolder));
  takeOnMessage_ = true;
  EXPECT_TRUE(WaitFor(root_.path() / "sub"));
}

// More changes than a read's buffer holds: the folder is reported, as changed or as overflowed.
TEST_F(FolderWatcherTest, ABurstOfChangesIsCovered) {
  StartOn(root_.path());
  ASSERT_EQ(watcher_->WatchedFolderCount(), 3u);
  for (int i = 0; i < 300; ++i)
    Touch(root_.path() / "sub" / (std::string(120, 'n') + std::to_string(i)));
  EXPECT_TRUE(PumpUntil([&] {
    return Seen(root_.path() / "sub", ChangeKind::InFolder) ||
           Seen(root_.path() / "sub", ChangeKind::Overflow);
  }));
}

TEST_F(FolderWatcherTest, RemovedFoldersAreDroppedAndStartRearms) {
  StartOn(root_.path());
  ASSERT_EQ(watcher_->WatchedFolderCount(), 3u);
  // Moved out of the tree: its watches go, and with them the hold on its folders.
  TempFolder other;
  fs::rename(root_.path() / "sub", other.path() / "sub");
  EXPECT_TRUE(WaitForWatches(1));
  fs::remove_all(other.path() / "sub");

  StartOn(other.path());
  EXPECT_THAT(watcher_->TakeChanges(), IsEmpty());
  ASSERT_EQ(watcher_->WatchedFolderCount(), 1u);
  Touch(root_.path() / "old-list.txt");
  Touch(other.path() / "new-list.txt");
  EXPECT_TRUE(WaitFor(other.path()));
  EXPECT_FALSE(Seen(root_.path(), ChangeKind::InFolder));

  watcher_->Stop();
  EXPECT_EQ(watcher_->WatchedFolderCount(), 0u);
  watcher_->Stop();
}

TEST_F(FolderWatcherTest, MissingFoldersAreSkipped) {
  watcher_->Start(window_, {Utf8(root_.path() / "absent"), "", Utf8(root_.path() / "sub")},
                  Utf8(root_.path() / "BackUp"));
  ASSERT_EQ(watcher_->WatchedFolderCount(), 2u);
  Touch(root_.path() / "sub" / "deeper" / "e.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "deeper"));
  EXPECT_THAT(notes_, ElementsAre(MissingFolderNote(Utf8(root_.path() / "absent"))));
}

// A listed folder made after the start, and one deleted and made again, are watched as soon as
// they exist, and reported as new trees (their contents are then backed up).
TEST_F(FolderWatcherTest, ListedFolderMadeLaterOrMadeAgainIsWatched) {
  UseOptions(8192);
  fs::path listed = root_.path() / "later";
  StartOn(listed);
  EXPECT_EQ(watcher_->WatchedFolderCount(), 0u);
  fs::create_directories(listed / "inner");
  Touch(listed / "inner" / "x.txt");
  ASSERT_TRUE(WaitFor(listed, ChangeKind::NewFolder));
  EXPECT_TRUE(WaitForWatches(2));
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
  EXPECT_TRUE(WaitForWatches(1));
  seen_.clear();
  Touch(listed / "w.txt");
  EXPECT_TRUE(WaitFor(listed));
}

// Past the limit of watches, folders are listed again periodically: a changed file, a new
// subfolder and what lands in it are all reported, and the log says so.
TEST_F(FolderWatcherTest, FoldersPastTheWatchLimitAreListedAgain) {
  UseOptions(1);
  StartOn(root_.path());
  EXPECT_EQ(watcher_->WatchedFolderCount(), 1u);
  EXPECT_EQ(watcher_->ScannedFolderCount(), 2u);
  ASSERT_TRUE(PumpUntil([&] { return !notes_.empty(); }));
  EXPECT_THAT(notes_, ElementsAre(ScanningNote(2)));

  Touch(root_.path() / "sub" / "deeper" / "f.txt");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "deeper"));
  fs::create_directory(root_.path() / "sub" / "added");
  EXPECT_TRUE(WaitFor(root_.path() / "sub" / "added", ChangeKind::NewFolder));
  EXPECT_EQ(watcher_->ScannedFolderCount(), 3u);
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
