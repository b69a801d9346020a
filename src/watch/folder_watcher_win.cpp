/*
 * Runs the folder watcher on its own thread on Windows. Start opens the watch set, has
 * FolderCoverage arm watches over the listed trees, and then starts a thread that waits on the
 * watches with a timeout taken from the coverage schedule and the settle timer. Each completion
 * passes item records or overflows to the coverage, which reports changes and log lines back
 * through Impl, acting as its CoverageSink. These are queued under a mutex, and one
 * WM_FOLDER_CHANGED message is posted to the window until the UI thread collects them with
 * TakeChanges or TakeNotes. Stop posts a quit, joins the thread and clears the queued changes.
 */
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "backup/medium/file_system_win.h"
#include "common/text.h"
#include "watch/folder_coverage.h"
#include "watch/watch_set_win.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

// Wine's recursive watches report nothing below the watched folder; Windows' report it all.
bool RecursiveWatchesSeeSubfolders() {
  // A missing ntdll handle counts as Windows; only a module exporting wine_get_version makes this
  // false.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

// The backup's own file-system probes, so the watcher sees items as a pass sees them.
class WinWatchFileSystem : public WatchFileSystem {
 public:
  uint32_t List(const std::string& folder, std::vector<FolderEntry>& entries) override {
    return files_.List(folder, entries);
  }
  std::optional<FolderEntry> Probe(const std::string& path) override { return ProbeItem(path); }
  FolderIdentity Identify(const std::string& path) override { return IdentifyFolder(path); }

 private:
  WinFileSystem files_;
};

// Any action code other than the four named here, such as FILE_ACTION_MODIFIED, is treated as
// Modified.
ItemAction ActionOf(DWORD action) {
  switch (action) {
    case FILE_ACTION_ADDED:
      return ItemAction::Added;
    case FILE_ACTION_REMOVED:
      return ItemAction::Removed;
    case FILE_ACTION_RENAMED_OLD_NAME:
      return ItemAction::RenamedFrom;
    case FILE_ACTION_RENAMED_NEW_NAME:
      return ItemAction::RenamedTo;
    default:
      return ItemAction::Modified;
  }
}

}  // namespace

struct FolderWatcher::Impl : CoverageSink {
  explicit Impl(FolderWatcherOptions options) : options(std::move(options)) {}

  FolderWatcherOptions options;
  // Set by Start before the thread runs; read-only afterwards.
  HWND window = nullptr;
  // Declaration order matters here: options and recursive are initialized before settle, watches
  // and coverage, which read them.
  bool recursive = RecursiveWatchesSeeSubfolders();
  std::thread thread;

  // Shared with the UI thread.
  std::mutex mutex;
  std::vector<FolderChange> changes;
  // Case-folded folder and kind of each change already in changes, so a folder reported twice with
  // the same kind is queued once until TakeChanges clears this set.
  std::set<std::pair<std::string, ChangeKind>> queued;
  std::vector<std::string> notes;
  // True while a posted message is still unanswered. Taking changes or notes clears it, so each
  // batch costs one message.
  bool posted = false;
  ChangeSettle settle{options.clock, options.periods};  // the watcher thread's

  // The watcher thread's own (Start's until the thread runs).
  WatchSet watches{recursive, options.maxFolderWatches};
  WinWatchFileSystem files;
  FolderCoverage coverage{files, watches, *this, options.clock, options.periods, recursive};

  void Run();
  void OnCompletion(const WatchSet::Completion& done);
  void Report(FolderChange change) override;
  void Note(std::string line) override;
  void PostIfSettled();
};

void FolderWatcher::Impl::Run() {
  for (;;) {
    auto wait = coverage.UntilNext();
    // The wait is the smaller of the two timeouts. With neither one set, Wait blocks with
    // INFINITE.
    if (auto settling = settle.UntilDue()) wait = wait ? std::min(*wait, *settling) : *settling;
    WatchSet::Completion done = watches.Wait(wait ? static_cast<DWORD>(wait->count()) : INFINITE);
    if (done.kind == WatchSet::Completion::Quit) break;
    OnCompletion(done);
    // This runs after every completion, timeouts included, because a timeout is how due checks and
    // a settled burst get handled.
    coverage.CheckDue();
    PostIfSettled();
  }
  watches.Close();
  coverage.Stop();
}

void FolderWatcher::Impl::OnCompletion(const WatchSet::Completion& done) {
  switch (done.kind) {
    case WatchSet::Completion::Changes:
      for (const WatchSet::Record& record : done.records)
        coverage.OnItem(done.folder, record.name, ActionOf(record.action));
      break;
    case WatchSet::Completion::Overflow:
      coverage.OnOverflow(done.folder);
      break;
    case WatchSet::Completion::Gone:
      // A listed folder is watched again by the periodic check once it exists.
    case WatchSet::Completion::Quit:
    case WatchSet::Completion::Nothing:
      break;
  }
  // Every completion except Nothing may have changed the watch set (Gone loses a watch), so the
  // counts are taken again.
  if (done.kind != WatchSet::Completion::Nothing) coverage.OnWatchesChanged();
}

void FolderWatcher::Impl::Report(FolderChange change) {
  std::lock_guard lock(mutex);
  if (queued.insert({FoldCase(change.folder), change.kind}).second)
    changes.push_back(std::move(change));
  // Every report, duplicate or not, is passed to the settle timer.
  settle.Changed();
}

// Changes are told once a burst of them is over.
void FolderWatcher::Impl::PostIfSettled() {
  // Until the burst settles, changes stay queued and nothing is posted.
  if (!settle.TakeDue()) return;
  std::lock_guard lock(mutex);
  // A failed PostMessageW leaves posted false, so the next settle or note tries again.
  if (!posted) posted = PostMessageW(window, WM_FOLDER_CHANGED, 0, 0) != FALSE;
}

void FolderWatcher::Impl::Note(std::string line) {
  std::lock_guard lock(mutex);
  notes.push_back(std::move(line));
  // Notes are posted at once, without waiting for a burst to settle.
  if (!posted) posted = PostMessageW(window, WM_FOLDER_CHANGED, 0, 0) != FALSE;
}

FolderWatcher::FolderWatcher(FolderWatcherOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

FolderWatcher::~FolderWatcher() { Stop(); }

void FolderWatcher::SetLeaveOut(LeaveOut leaveOut) {
  impl_->coverage.SetLeaveOut(std::move(leaveOut));
}

void FolderWatcher::Start(HWND window, const std::vector<std::string>& folders,
                          const std::string& backUpPath) {
  // A second Start first ends any running thread and clears its queue.
  Stop();
  impl_->window = window;
  impl_->settle = ChangeSettle(impl_->options.clock, impl_->options.periods);
  // When the watch set cannot be opened, no thread runs and nothing is watched.
  if (!impl_->watches.Open()) return;
  // Armed before Start returns, so every change after it is seen; the thread owns the watches
  // from its start on.
  impl_->coverage.Start(folders, backUpPath);
  // The thread holds a raw Impl pointer; the destructor's Stop joins it before impl_ is freed.
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

void FolderWatcher::Stop() {
  if (impl_->thread.joinable()) {
    // PostQuit makes Wait return Quit, which ends Run's loop.
    impl_->watches.PostQuit();
    impl_->thread.join();
  }
  impl_->watches.Close();
  std::lock_guard lock(impl_->mutex);
  impl_->changes.clear();
  impl_->queued.clear();
  impl_->posted = false;
}

std::vector<FolderChange> FolderWatcher::TakeChanges() {
  std::lock_guard lock(impl_->mutex);
  impl_->queued.clear();
  impl_->posted = false;
  // The queue is handed over and left empty in one step under the lock.
  return std::exchange(impl_->changes, {});
}

std::vector<std::string> FolderWatcher::TakeNotes() {
  std::lock_guard lock(impl_->mutex);
  impl_->posted = false;
  return std::exchange(impl_->notes, {});
}

// These read the coverage's atomic counts, so the UI thread may call them while the watcher runs.
size_t FolderWatcher::WatchedFolderCount() const { return impl_->coverage.WatchedCount(); }
size_t FolderWatcher::ScannedFolderCount() const { return impl_->coverage.ScannedCount(); }

}  // namespace tv
