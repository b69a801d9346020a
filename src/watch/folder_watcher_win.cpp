#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "backup/backup_area_win.h"
#include "backup/backup_paths.h"
#include "backup/file_system_win.h"
#include "backup/leave_out.h"
#include "common/text.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"
#include "watch/watch_set_win.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

// Wine's recursive watches report nothing below the watched folder; Windows' report it all.
bool RecursiveWatchesSeeSubfolders() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// The file-system probes are the backup's own, so the watcher sees items as a pass sees them.
ItemKind KindAt(const std::string& path, const LeaveOut& leaveOut) {
  return KindOf(ProbeItem(path), path, leaveOut);
}

std::optional<FolderIdentity> IdentityOf(const std::string& path) {
  FolderIdentity identity = IdentifyFolder(path);
  if (!identity.found) return std::nullopt;
  return identity;
}

std::optional<Listing> ListFolder(const std::string& folder, const LeaveOut& leaveOut) {
  std::vector<FolderEntry> entries;
  if (WinFileSystem().List(folder, entries) != 0) return std::nullopt;
  return ListingOf(folder, entries, leaveOut);
}

// Whether an item reported by a tree's watch lies in a left-out folder (or a link) below the
// watched folder, which a pass does not enter. Folder-by-folder watches report only names.
bool BelowPassedOverFolder(const std::string& watched, const std::string& relativeName,
                           const LeaveOut& leaveOut) {
  for (size_t slash = relativeName.find('\\'); slash != std::string::npos;
       slash = relativeName.find('\\', slash + 1)) {
    if (KindAt(JoinPath(watched, relativeName.substr(0, slash)), leaveOut) == ItemKind::PassedOver)
      return true;
  }
  return false;
}

struct ListedFolder {
  std::string path;
  std::optional<FolderIdentity> identity;  // of the folder being watched; none while missing
  bool noted = true;                       // its return was told (it was there at the start)
};

struct ScannedFolder {
  std::string path;
  uint64_t digest = 0;
};

}  // namespace

struct FolderWatcher::Impl {
  explicit Impl(FolderWatcherOptions options)
      : options(std::move(options)), schedule(this->options.clock, this->options.periods) {}

  FolderWatcherOptions options;
  // Set by Start before the thread runs; read-only afterwards.
  HWND window = nullptr;
  std::string backUpPath;
  BackupArea backupArea;  // what the pass writes is no change to report
  LeaveOut leaveOut;      // nor is what it leaves out
  bool recursive = RecursiveWatchesSeeSubfolders();
  std::thread thread;

  // Shared with the UI thread.
  std::mutex mutex;
  std::vector<FolderChange> changes;
  std::set<std::pair<std::string, ChangeKind>> queued;
  std::vector<std::string> notes;
  bool posted = false;
  std::atomic<size_t> watchCount{0};
  std::atomic<size_t> scanCount{0};
  ChangeSettle settle{options.clock, options.periods};  // the watcher thread's

  // The watcher thread's own (Start's until the thread runs).
  std::vector<ListedFolder> listed;
  WatchSet watches{recursive, options.maxFolderWatches};
  std::map<std::string, ScannedFolder> scanned;  // case-folded path -> folder listed again
  CoverageSchedule schedule;
  bool scanningNoted = false;

  void Run();
  void OnCompletion(const WatchSet::Completion& done);
  void OnRecord(const std::string& folder, const WatchSet::Record& record);
  void AddTree(const std::string& root);
  void DropTree(const std::string& path);
  void CloseAll();
  bool Covered(const std::string& path) const;
  void CheckDue();
  void CheckListedFolders();
  void Scan();
  void Counted();
  void Report(FolderChange change);
  void Note(std::string line);
  // The one backup-area rule, with the folder's identity where it is known (a listed folder's).
  bool Ignored(const std::string& path,
               const std::optional<FolderIdentity>& identity = std::nullopt) const {
    return backupArea.Contains(path, backUpPath, identity);
  }
  void PostIfSettled();
};

void FolderWatcher::Impl::Run() {
  for (;;) {
    auto wait = schedule.UntilNext(!listed.empty(), !scanned.empty());
    if (auto settling = settle.UntilDue()) wait = wait ? std::min(*wait, *settling) : *settling;
    WatchSet::Completion done = watches.Wait(wait ? static_cast<DWORD>(wait->count()) : INFINITE);
    if (done.kind == WatchSet::Completion::Quit) break;
    OnCompletion(done);
    CheckDue();
    PostIfSettled();
  }
  CloseAll();
}

void FolderWatcher::Impl::OnCompletion(const WatchSet::Completion& done) {
  switch (done.kind) {
    case WatchSet::Completion::Changes:
      for (const WatchSet::Record& record : done.records) OnRecord(done.folder, record);
      break;
    case WatchSet::Completion::Overflow:
      // New subfolders may have gone unseen too.
      if (!recursive) AddTree(done.folder);
      Report({done.folder, ChangeKind::Overflow});
      break;
    case WatchSet::Completion::Gone:
      // A listed folder is watched again by the periodic check once it exists.
    case WatchSet::Completion::Quit:
    case WatchSet::Completion::Nothing:
      break;
  }
  if (done.kind != WatchSet::Completion::Nothing) Counted();  // a watch may have gone
}

void FolderWatcher::Impl::OnRecord(const std::string& folder, const WatchSet::Record& record) {
  std::string path = JoinPath(folder, record.name);
  if (Ignored(path) || BelowPassedOverFolder(folder, record.name, leaveOut)) return;
  switch (record.action) {
    case FILE_ACTION_REMOVED:
    case FILE_ACTION_RENAMED_OLD_NAME:
      // Nothing to copy: the backup keeps what was removed.
      if (!recursive) DropTree(path);
      break;
    default: {
      ItemKind kind = KindAt(path, leaveOut);
      bool appeared =
          record.action == FILE_ACTION_ADDED || record.action == FILE_ACTION_RENAMED_NEW_NAME;
      if (kind == ItemKind::Folder && appeared) {
        // Watched before it is reported, so whatever lands in it before the pass that the report
        // starts is copied by that pass, and whatever lands later is seen.
        if (!recursive) AddTree(path);
        Report({path, ChangeKind::NewFolder});
      } else if (kind == ItemKind::File) {
        Report({std::string(ParentOf(path)), ChangeKind::InFolder});
      }
      // A folder's own time changes with its content, which its own watch (or, on Windows, the
      // tree's watch) reports; a file gone already was reported when it was written.
      break;
    }
  }
}

bool FolderWatcher::Impl::Covered(const std::string& path) const {
  return watches.Has(path) || scanned.count(FoldCase(path));
}

// Watches every folder of the tree it can; the others are listed again periodically. Where a
// watch sees the whole tree below it (Windows), one watch at the top is enough.
void FolderWatcher::Impl::AddTree(const std::string& root) {
  std::vector<std::string> pending = {WithoutTrailingSeparator(root)};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    if (Ignored(folder)) continue;
    std::string folded = FoldCase(folder);
    bool watched = watches.Has(folder);
    if (!watched && watches.Add(folder)) {
      watched = true;
      scanned.erase(folded);
    }
    if (watched && recursive) continue;
    std::optional<Listing> listing = ListFolder(folder, leaveOut);
    if (!listing) continue;  // gone meanwhile
    if (!watched && !scanned.count(folded)) scanned[folded] = {folder, listing->digest};
    for (std::string& sub : listing->subfolders) pending.push_back(std::move(sub));
  }
  Counted();
}

// Stops watching and listing a folder and everything below it.
void FolderWatcher::Impl::DropTree(const std::string& path) {
  std::string folder = WithoutTrailingSeparator(path);
  watches.DropTree(folder);
  EraseTree(scanned, FoldCase(folder), [](const ScannedFolder&) {});
  Counted();
}

void FolderWatcher::Impl::CloseAll() {
  watches.Close();
  scanned.clear();
  scanningNoted = false;  // stopping is no news for the log
  Counted();
}

void FolderWatcher::Impl::CheckDue() {
  if (!listed.empty() && schedule.TakeListedFolderCheck()) CheckListedFolders();
  if (!scanned.empty() && schedule.TakeScan()) {
    auto started = options.clock();
    Scan();
    schedule.ScanTook(options.clock() - started);
  }
}

void FolderWatcher::Impl::CheckListedFolders() {
  for (ListedFolder& folder : listed) {
    std::optional<FolderIdentity> now = IdentityOf(folder.path);
    switch (DecideListedFolder(folder.identity, Covered(folder.path), now)) {
      case ListedFolderAction::None:
      case ListedFolderAction::Keep:
        break;
      case ListedFolderAction::Unwatch:
        DropTree(folder.path);
        folder.identity.reset();
        folder.noted = false;
        Note(MissingFolderNote(folder.path));
        break;
      case ListedFolderAction::Watch:
      case ListedFolderAction::Rewatch:
        DropTree(folder.path);
        AddTree(folder.path);
        folder.identity = now;
        // One that cannot be listed yet is tried again at the next check.
        if (!Covered(folder.path)) break;
        if (!folder.noted) Note(FolderBackNote(folder.path));
        folder.noted = true;
        Report({folder.path, ChangeKind::NewFolder});
        break;
    }
  }
}

// Lists each folder that has no watch: a changed listing is a change in that folder, and a
// subfolder not seen before is a new folder (watched, if a watch is free now).
void FolderWatcher::Impl::Scan() {
  std::vector<std::string> folders;
  for (const auto& [key, folder] : scanned) folders.push_back(key);
  for (const std::string& key : folders) {
    auto entry = scanned.find(key);
    if (entry == scanned.end()) continue;  // dropped with a folder above it
    std::string path = entry->second.path;
    std::optional<Listing> listing = ListFolder(path, leaveOut);
    if (!listing) {
      // Gone: nothing to copy, and its parent sees it return. Unreadable for now: tried again.
      if (KindAt(path, leaveOut) == ItemKind::Gone) scanned.erase(entry);
      continue;
    }
    if (listing->digest != entry->second.digest) {
      entry->second.digest = listing->digest;
      Report({path, ChangeKind::InFolder});
    }
    for (const std::string& sub : listing->subfolders) {
      if (Ignored(sub) || Covered(sub)) continue;
      AddTree(sub);
      Report({sub, ChangeKind::NewFolder});
    }
  }
  Counted();
}

// Keeps the counts the UI thread reads, and tells the log when folders start or stop being
// listed again instead of watched.
void FolderWatcher::Impl::Counted() {
  watchCount = watches.size();
  scanCount = scanned.size();
  if (!scanned.empty() && !scanningNoted) {
    Note(ScanningNote(scanned.size()));
    scanningNoted = true;
  } else if (scanned.empty() && scanningNoted) {
    Note(AllWatchedNote());
    scanningNoted = false;
  }
}

void FolderWatcher::Impl::Report(FolderChange change) {
  std::lock_guard lock(mutex);
  if (queued.insert({FoldCase(change.folder), change.kind}).second)
    changes.push_back(std::move(change));
  settle.Changed();
}

// Changes are told once a burst of them is over.
void FolderWatcher::Impl::PostIfSettled() {
  if (!settle.TakeDue()) return;
  std::lock_guard lock(mutex);
  if (!posted) posted = PostMessageW(window, WM_FOLDER_CHANGED, 0, 0) != FALSE;
}

void FolderWatcher::Impl::Note(std::string line) {
  std::lock_guard lock(mutex);
  notes.push_back(std::move(line));
  if (!posted) posted = PostMessageW(window, WM_FOLDER_CHANGED, 0, 0) != FALSE;
}

FolderWatcher::FolderWatcher(FolderWatcherOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

FolderWatcher::~FolderWatcher() { Stop(); }

void FolderWatcher::SetLeaveOut(LeaveOut leaveOut) { impl_->leaveOut = std::move(leaveOut); }

void FolderWatcher::Start(HWND window, const std::vector<std::string>& folders,
                          const std::string& backUpPath) {
  Stop();
  impl_->window = window;
  impl_->settle = ChangeSettle(impl_->options.clock, impl_->options.periods);
  impl_->backUpPath = backUpPath;
  impl_->listed.clear();
  for (const std::string& folder : folders) {
    std::string path = WithoutTrailingSeparator(folder);
    // An entry that is not a full path would name whatever folder is current; every pass
    // reports it instead.
    if (!IsFullPath(path)) continue;
    // A listed folder inside the backup folder is never watched: its copies would be changes.
    std::optional<FolderIdentity> identity = IdentityOf(path);
    if (!impl_->Ignored(path, identity)) impl_->listed.push_back({path, identity});
  }
  impl_->schedule = CoverageSchedule(impl_->options.clock, impl_->options.periods);
  impl_->scanningNoted = false;
  if (!impl_->watches.Open()) return;
  // Armed before Start returns, so every change after it is seen; the thread owns the watches
  // from its start on.
  for (ListedFolder& folder : impl_->listed) {
    if (folder.identity) {
      impl_->AddTree(folder.path);
    } else {
      folder.noted = false;
      impl_->Note(MissingFolderNote(folder.path));
    }
  }
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

void FolderWatcher::Stop() {
  if (impl_->thread.joinable()) {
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
  return std::exchange(impl_->changes, {});
}

std::vector<std::string> FolderWatcher::TakeNotes() {
  std::lock_guard lock(impl_->mutex);
  impl_->posted = false;
  return std::exchange(impl_->notes, {});
}

size_t FolderWatcher::WatchedFolderCount() const { return impl_->watchCount; }
size_t FolderWatcher::ScannedFolderCount() const { return impl_->scanCount; }

}  // namespace tv
