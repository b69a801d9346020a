#include <chrono>
#include <future>
#include <memory>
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

// How long Stop waits for the thread to end before leaving it to end by itself: time enough to
// leave its wait and close its watches, never enough to block the window on a slow share.
constexpr std::chrono::milliseconds kStopWait{50};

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

// One start's watching: its own copy of what it watches, its watches, its coverage and its
// thread. The thread alone uses them once it runs; it shares with the window thread only the
// handler, which the window thread drops when it stops this run.
struct FolderWatcher::Run : CoverageSink {
  Run(const FolderWatcherOptions& options, WatchedFolders what, win::UiTasks::Poster poster,
      std::weak_ptr<ReportHandler> handler)
      : options(options),
        what(std::move(what)),
        poster(poster),
        handler(std::move(handler)) {}

  FolderWatcherOptions options;
  WatchedFolders what;
  win::UiTasks::Poster poster;
  std::weak_ptr<ReportHandler> handler;
  bool recursive = RecursiveWatchesSeeSubfolders();
  WatchSet watches{recursive, options.maxFolderWatches};
  WinWatchFileSystem files;
  FolderCoverage coverage{files, watches, *this, options.clock, options.periods, recursive};
  ChangeSettle settle{options.clock, options.periods};
  // Gathered since the last report.
  WatchReport pending;
  std::set<std::pair<std::string, ChangeKind>> queued;
  std::thread thread;
  std::promise<void> ended;

  void Main();
  void OnCompletion(const WatchSet::Completion& done);
  void Report(FolderChange change) override;
  void Note(std::string line) override { pending.notes.push_back(std::move(line)); }
  // Posts what is gathered: notes at once, changes once their burst is over.
  void Flush();
};

void FolderWatcher::Run::Main() {
  coverage.SetLeaveOut(std::move(what.leaveOut));
  coverage.Start(what.folders, what.backUpPath);
  pending.armed = true;
  Flush();
  for (;;) {
    auto wait = coverage.UntilNext();
    if (auto settling = settle.UntilDue()) wait = wait ? std::min(*wait, *settling) : *settling;
    WatchSet::Completion done = watches.Wait(wait ? static_cast<DWORD>(wait->count()) : INFINITE);
    if (done.kind == WatchSet::Completion::Quit) break;
    OnCompletion(done);
    coverage.CheckDue();
    Flush();
  }
  watches.Close();
  coverage.Stop();
  ended.set_value();
}

void FolderWatcher::Run::OnCompletion(const WatchSet::Completion& done) {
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
  if (done.kind != WatchSet::Completion::Nothing) coverage.OnWatchesChanged();
}

void FolderWatcher::Run::Report(FolderChange change) {
  if (queued.insert({FoldCase(change.folder), change.kind}).second)
    pending.changes.push_back(std::move(change));
  settle.Changed();
}

void FolderWatcher::Run::Flush() {
  WatchReport report;
  report.armed = std::exchange(pending.armed, false);
  report.notes = std::exchange(pending.notes, {});
  // Changes are told once a burst of them is over.
  if (settle.TakeDue()) {
    report.changes = std::exchange(pending.changes, {});
    queued.clear();
  }
  if (!report.armed && report.notes.empty() && report.changes.empty()) return;
  poster.Post([handler = handler, report = std::move(report)]() mutable {
    if (auto onReport = handler.lock()) (*onReport)(std::move(report));
  });
}

FolderWatcher::FolderWatcher(FolderWatcherOptions options) : options_(std::move(options)) {}

FolderWatcher::~FolderWatcher() { Stop(); }

void FolderWatcher::Start(WatchedFolders what, win::UiTasks::Poster poster,
                          ReportHandler onReport) {
  Stop();
  handler_ = std::make_shared<ReportHandler>(std::move(onReport));
  auto run = std::make_shared<Run>(options_, std::move(what), poster, handler_);
  // The port is there before the thread runs, so a Stop right after this call reaches it.
  if (!run->watches.Open()) return;
  run->thread = std::thread([run] { run->Main(); });
  run_ = std::move(run);
}

void FolderWatcher::Stop() {
  handler_.reset();  // nothing more of this run is reported
  if (!run_) return;
  std::shared_ptr<Run> run = std::exchange(run_, nullptr);
  run->watches.PostQuit();
  if (run->ended.get_future().wait_for(kStopWait) == std::future_status::ready)
    run->thread.join();
  else
    run->thread.detach();  // it holds its own share of the run, and ends after its call returns
}

}  // namespace tv
