#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "backup/backup_area_win.h"
#include "backup/backup_paths.h"
#include "backup/leave_out.h"
#include "common/text.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"
#include "watch/watch_win.h"

namespace tv {

namespace {

constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr ULONG_PTR kQuitKey = 0;
// Per-folder watches are many, so their buffers are small; an overflow only reports the folder.
constexpr size_t kFolderBufferBytes = 4096;
constexpr size_t kTreeBufferBytes = 64 * 1024;
constexpr DWORD kCancelDrainMs = 2000;

// Wine's recursive watches report nothing below the watched folder; Windows' report it all.
bool RecursiveWatchesSeeSubfolders() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// A pass leaves out what the user chose to leave out, and the watcher does not follow links, so
// changes to them ask for nothing and their folders need no watch.
bool PassedOver(const std::string& path, DWORD attributes, const LeaveOut& leaveOut) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
         leaveOut.LeavesOut(path, attributes & FILE_ATTRIBUTE_DIRECTORY,
                            attributes & FILE_ATTRIBUTE_HIDDEN, attributes & FILE_ATTRIBUTE_SYSTEM);
}

enum class ItemKind { Gone, File, Folder, PassedOver };

ItemKind KindOf(const std::string& path, const LeaveOut& leaveOut) {
  DWORD attributes = GetFileAttributesW(win::ExtendedPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ItemKind::Gone;
  if (PassedOver(path, attributes, leaveOut)) return ItemKind::PassedOver;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ItemKind::Folder : ItemKind::File;
}

std::optional<FolderIdentity> IdentityOf(HANDLE folder) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder, &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  FolderIdentity identity;
  identity.found = true;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return identity;
}

std::optional<FolderIdentity> IdentityOf(const std::string& path) {
  win::UniqueFile folder(CreateFileW(win::ExtendedPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return std::nullopt;
  return IdentityOf(folder.get());
}

// One listing of a folder: a digest of what a pass would look at (names, sizes, times) and its
// subfolders.
struct Listing {
  uint64_t digest = 0;
  std::vector<std::string> subfolders;
};

std::optional<Listing> ListFolder(const std::string& folder, const LeaveOut& leaveOut) {
  WIN32_FIND_DATAW found;
  win::UniqueFind find(FindFirstFileExW(win::ExtendedPath(JoinPath(folder, "*")).c_str(),
                                        FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                        FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return std::nullopt;
  Listing listing;
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string path = JoinPath(folder, win::Narrow(name));
    if (PassedOver(path, found.dwFileAttributes, leaveOut)) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) listing.subfolders.push_back(path);
    std::wstring entry(name);
    entry += L'|' + std::to_wstring(found.nFileSizeLow) + L'|' +
             std::to_wstring(found.nFileSizeHigh) + L'|' +
             std::to_wstring(found.ftLastWriteTime.dwLowDateTime) + L'|' +
             std::to_wstring(found.ftLastWriteTime.dwHighDateTime);
    // A sum does not depend on the order the file system lists the entries in.
    listing.digest += std::hash<std::wstring>{}(entry)*0x9E3779B97F4A7C15ull;
  } while (FindNextFileW(find.get(), &found));
  return listing;
}

// Whether an item reported by a tree's watch lies in a left-out folder (or a link) below the
// watched folder, which a pass does not enter. Folder-by-folder watches report only names.
bool BelowPassedOverFolder(const std::string& watched, const std::string& relativeName,
                           const LeaveOut& leaveOut) {
  for (size_t slash = relativeName.find('\\'); slash != std::string::npos;
       slash = relativeName.find('\\', slash + 1)) {
    if (KindOf(JoinPath(watched, relativeName.substr(0, slash)), leaveOut) == ItemKind::PassedOver)
      return true;
  }
  return false;
}

struct Watch {
  OVERLAPPED overlapped = {};
  win::UniqueFile folder;
  std::string path;           // UTF-8, no trailing separator except at a drive root
  std::vector<DWORD> buffer;  // DWORD-aligned, as the change records need
  bool closing = false;
};

// Erases from a map keyed by case-folded path the folder and everything inside it, handing each
// value to drop first. Keys that share the prefix but are not inside (c:\docs2 for c:\docs) sort
// among them.
template <typename Map, typename Drop>
void EraseTree(Map& byFolder, const std::string& folded, Drop drop) {
  for (auto it = byFolder.lower_bound(folded); it != byFolder.end();) {
    if (it->first.compare(0, folded.size(), folded) != 0) break;
    if (IsSameOrInside(it->first, folded)) {
      drop(it->second);
      it = byFolder.erase(it);
    } else {
      ++it;
    }
  }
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
  win::UniqueFile port;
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
  std::map<Watch*, std::unique_ptr<Watch>> watches;
  std::map<std::string, Watch*> byPath;          // case-folded path -> live watch
  std::map<std::string, ScannedFolder> scanned;  // case-folded path -> folder listed again
  CoverageSchedule schedule;
  bool scanningNoted = false;

  void Run();
  void OnCompletion(Watch* watch, DWORD error, DWORD bytes);
  void OnRecords(Watch& watch, DWORD bytes);
  void AddTree(const std::string& root);
  bool AddWatch(const std::string& path);
  bool Arm(Watch& watch);
  void Close(Watch* watch);
  void DropTree(const std::string& path);
  void CloseAll();
  void Forget(Watch* watch);
  bool Covered(const std::string& path) const;
  void CheckDue();
  void CheckListedFolders();
  void Scan();
  void Counted();
  void Report(FolderChange change);
  void Note(std::string line);
  void PostIfSettled();
  bool Ignored(const std::string& path) const { return backupArea.Contains(path, backUpPath); }
};

void FolderWatcher::Impl::Run() {
  for (;;) {
    auto wait = schedule.UntilNext(!listed.empty(), !scanned.empty());
    if (auto settling = settle.UntilDue()) wait = wait ? std::min(*wait, *settling) : *settling;
    DWORD timeout = wait ? static_cast<DWORD>(wait->count()) : INFINITE;
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    BOOL ok = GetQueuedCompletionStatus(port.get(), &bytes, &key, &overlapped, timeout);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (overlapped) {
      OnCompletion(reinterpret_cast<Watch*>(key), error, bytes);
    } else if (error != WAIT_TIMEOUT) {
      break;  // the quit packet, or the port is gone
    }
    CheckDue();
    PostIfSettled();
  }
  CloseAll();
}

void FolderWatcher::Impl::OnCompletion(Watch* watch, DWORD error, DWORD bytes) {
  auto found = watches.find(watch);
  if (found == watches.end()) return;
  if (watch->closing) {
    watches.erase(found);
    return;
  }
  if (error != ERROR_SUCCESS && error != ERROR_NOTIFY_ENUM_DIR) {
    // The folder is gone (deleted, renamed away, unmounted): stop watching it. A listed folder
    // is watched again by the periodic check once it exists.
    Forget(watch);
    return;
  }
  if (error == ERROR_NOTIFY_ENUM_DIR || bytes == 0) {
    // Too many changes for the buffer: the folder as a whole changed, and new subfolders may
    // have gone unseen.
    if (!recursive) AddTree(watch->path);
    Report({watch->path, ChangeKind::Overflow});
  } else {
    OnRecords(*watch, bytes);
  }
  if (!Arm(*watch)) Forget(watch);
}

// Drops a watch that has no read pending; a newer watch on the same path stays.
void FolderWatcher::Impl::Forget(Watch* watch) {
  auto entry = byPath.find(FoldCase(watch->path));
  if (entry != byPath.end() && entry->second == watch) byPath.erase(entry);
  watches.erase(watch);
  Counted();
}

void FolderWatcher::Impl::OnRecords(Watch& watch, DWORD bytes) {
  const auto* base = reinterpret_cast<const BYTE*>(watch.buffer.data());
  for (DWORD offset = 0; offset < bytes;) {
    const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
    std::string name =
        win::Narrow(std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t)));
    std::string path = JoinPath(watch.path, name);
    if (!Ignored(path) && !BelowPassedOverFolder(watch.path, name, leaveOut)) {
      switch (record->Action) {
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME:
          // Nothing to copy: the backup keeps what was removed.
          if (!recursive) DropTree(path);
          break;
        default: {
          ItemKind kind = KindOf(path, leaveOut);
          bool appeared =
              record->Action == FILE_ACTION_ADDED || record->Action == FILE_ACTION_RENAMED_NEW_NAME;
          if (kind == ItemKind::Folder && appeared) {
            // Watched before it is reported, so whatever lands in it before the pass that the
            // report starts is copied by that pass, and whatever lands later is seen.
            if (!recursive) AddTree(path);
            Report({path, ChangeKind::NewFolder});
          } else if (kind == ItemKind::File) {
            Report({std::string(ParentOf(path)), ChangeKind::InFolder});
          }
          // A folder's own time changes with its content, which its own watch (or, on Windows,
          // the tree's watch) reports; a file gone already was reported when it was written.
          break;
        }
      }
    }
    if (record->NextEntryOffset == 0) break;
    offset += record->NextEntryOffset;
  }
}

bool FolderWatcher::Impl::Covered(const std::string& path) const {
  std::string folded = FoldCase(path);
  return byPath.count(folded) || scanned.count(folded);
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
    bool watched = byPath.count(folded) || AddWatch(folder);
    if (watched && recursive) continue;
    std::optional<Listing> listing = ListFolder(folder, leaveOut);
    if (!listing) continue;  // gone meanwhile
    if (!watched && !scanned.count(folded)) scanned[folded] = {folder, listing->digest};
    for (std::string& sub : listing->subfolders) pending.push_back(std::move(sub));
  }
  Counted();
}

bool FolderWatcher::Impl::AddWatch(const std::string& path) {
  if (byPath.size() >= options.maxFolderWatches) return false;
  auto watch = std::make_unique<Watch>();
  watch->path = path;
  watch->buffer.resize((recursive ? kTreeBufferBytes : kFolderBufferBytes) / sizeof(DWORD));
  watch->folder.reset(CreateFileW(win::ExtendedPath(path).c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                  nullptr));
  if (!watch->folder) return false;
  if (!CreateIoCompletionPort(watch->folder.get(), port.get(),
                              reinterpret_cast<ULONG_PTR>(watch.get()), 0))
    return false;
  if (!Arm(*watch)) return false;
  std::string folded = FoldCase(path);
  byPath[folded] = watch.get();
  scanned.erase(folded);
  Watch* key = watch.get();
  watches[key] = std::move(watch);
  return true;
}

bool FolderWatcher::Impl::Arm(Watch& watch) {
  watch.overlapped = {};
  return ReadDirectoryChangesW(watch.folder.get(), watch.buffer.data(),
                               static_cast<DWORD>(watch.buffer.size() * sizeof(DWORD)), recursive,
                               kChangeFilter, nullptr, &watch.overlapped, nullptr) != FALSE;
}

// The read still pending on the folder completes as cancelled; the watch is freed then.
void FolderWatcher::Impl::Close(Watch* watch) {
  watch->closing = true;
  CancelIoEx(watch->folder.get(), &watch->overlapped);
  watch->folder.reset();
}

// Stops watching and listing a folder and everything below it.
void FolderWatcher::Impl::DropTree(const std::string& path) {
  std::string folded = FoldCase(WithoutTrailingSeparator(path));
  EraseTree(byPath, folded, [&](Watch* watch) { Close(watch); });
  EraseTree(scanned, folded, [](const ScannedFolder&) {});
  Counted();
}

void FolderWatcher::Impl::CloseAll() {
  for (auto& [key, watch] : watches)
    if (!watch->closing) Close(key);
  byPath.clear();
  scanned.clear();
  scanningNoted = false;  // stopping is no news for the log
  Counted();
  // Collect the cancelled reads before their buffers go; a platform that never completes one
  // cannot write into it either, its folder being closed.
  while (!watches.empty()) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    GetQueuedCompletionStatus(port.get(), &bytes, &key, &overlapped, kCancelDrainMs);
    if (!overlapped) break;
    watches.erase(reinterpret_cast<Watch*>(key));
  }
  watches.clear();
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
      if (KindOf(path, leaveOut) == ItemKind::Gone) scanned.erase(entry);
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
  watchCount = byPath.size();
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
    // A listed folder inside the backup folder is never watched: its copies would be changes.
    if (!TrimBlanks(path).empty() && !impl_->Ignored(path)) impl_->listed.push_back({path, {}});
  }
  impl_->schedule = CoverageSchedule(impl_->options.clock, impl_->options.periods);
  impl_->scanningNoted = false;
  impl_->port.reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!impl_->port) return;
  // Armed before Start returns, so every change after it is seen; the thread owns the watches
  // from its start on.
  for (ListedFolder& folder : impl_->listed) {
    folder.identity = IdentityOf(folder.path);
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
    PostQueuedCompletionStatus(impl_->port.get(), 0, kQuitKey, nullptr);
    impl_->thread.join();
  }
  impl_->port.reset();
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
