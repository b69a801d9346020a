#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "backup/backup_area_win.h"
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
// Each per-folder watch costs the host a file-system watch; deeper trees go partly unwatched.
constexpr size_t kMaxFolderWatches = 4000;
constexpr DWORD kCancelDrainMs = 2000;

// Wine's recursive watches report nothing below the watched folder; Windows' report it all.
bool RecursiveWatchesSeeSubfolders() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

std::string Join(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '\\') return folder + std::string(name);
  return folder + "\\" + std::string(name);
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

struct Watch {
  OVERLAPPED overlapped = {};
  win::UniqueFile folder;
  std::string path;           // UTF-8, no trailing separator except at a drive root
  std::vector<DWORD> buffer;  // DWORD-aligned, as the change records need
  bool closing = false;
};

}  // namespace

struct FolderWatcher::Impl {
  // Set by Start before the thread runs; read-only afterwards.
  HWND window = nullptr;
  std::vector<std::string> roots;
  std::string backUpPath;
  bool recursive = RecursiveWatchesSeeSubfolders();
  win::UniqueFile port;
  std::thread thread;

  // Shared with the UI thread.
  std::mutex mutex;
  std::vector<std::string> changes;
  std::set<std::string> queued;
  bool posted = false;
  std::atomic<size_t> watchCount{0};

  // The watcher thread's own.
  std::map<Watch*, std::unique_ptr<Watch>> watches;
  std::map<std::string, Watch*> byPath;  // case-folded path -> live watch

  void Run();
  void OnCompletion(Watch* watch, DWORD error, DWORD bytes);
  void OnRecords(Watch& watch, DWORD bytes);
  void AddTree(const std::string& root);
  bool AddWatch(const std::string& path);
  bool Arm(Watch& watch);
  void Close(Watch* watch);
  void CloseTree(const std::string& path);
  void CloseAll();
  void Forget(Watch* watch);
  void Report(const std::string& path);
  bool Ignored(const std::string& path) const { return IsInBackupArea(path, backUpPath); }
};

void FolderWatcher::Impl::Run() {
  for (;;) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    BOOL ok = GetQueuedCompletionStatus(port.get(), &bytes, &key, &overlapped, INFINITE);
    if (!overlapped) break;  // the quit packet, or the port is gone
    OnCompletion(reinterpret_cast<Watch*>(key), ok ? ERROR_SUCCESS : GetLastError(), bytes);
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
    // The folder is gone (deleted, renamed away, unmounted): stop watching it.
    Forget(watch);
    return;
  }
  if (error == ERROR_NOTIFY_ENUM_DIR || bytes == 0) {
    // Too many changes for the buffer: the folder as a whole changed, and new subfolders may
    // have gone unseen.
    if (!recursive) AddTree(watch->path);
    Report(watch->path + (watch->path.back() == '\\' ? "" : "\\"));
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
  watchCount = byPath.size();
}

void FolderWatcher::Impl::OnRecords(Watch& watch, DWORD bytes) {
  const auto* base = reinterpret_cast<const BYTE*>(watch.buffer.data());
  for (DWORD offset = 0; offset < bytes;) {
    const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
    std::string path = Join(
        watch.path,
        win::Narrow(std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t))));
    if (!Ignored(path)) {
      if (!recursive) {
        if (record->Action == FILE_ACTION_REMOVED ||
            record->Action == FILE_ACTION_RENAMED_OLD_NAME) {
          CloseTree(path);
        } else if (record->Action == FILE_ACTION_ADDED ||
                   record->Action == FILE_ACTION_RENAMED_NEW_NAME) {
          // Armed before it is reported, so whatever lands in it before the pass that the
          // report starts is copied by that pass, and whatever lands later is seen.
          DWORD attributes = GetFileAttributesW(win::ExtendedPath(path).c_str());
          if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            AddTree(path);
        }
      }
      Report(path);
    }
    if (record->NextEntryOffset == 0) break;
    offset += record->NextEntryOffset;
  }
}

void FolderWatcher::Impl::AddTree(const std::string& root) {
  std::vector<std::string> pending = {WithoutTrailingSeparator(root)};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    if (Ignored(folder)) continue;
    if (!byPath.count(FoldCase(folder)) && !AddWatch(folder)) continue;
    if (recursive) continue;
    WIN32_FIND_DATAW found;
    win::UniqueFind find(FindFirstFileExW(win::ExtendedPath(Join(folder, "*")).c_str(),
                                          FindExInfoBasic, &found, FindExSearchLimitToDirectories,
                                          nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) continue;
    do {
      // Links could lead in circles or out of the tree.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        continue;
      std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      pending.push_back(Join(folder, win::Narrow(name)));
    } while (FindNextFileW(find.get(), &found));
  }
}

bool FolderWatcher::Impl::AddWatch(const std::string& path) {
  if (!recursive && byPath.size() >= kMaxFolderWatches) return false;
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
  byPath[FoldCase(path)] = watch.get();
  Watch* key = watch.get();
  watches[key] = std::move(watch);
  watchCount = byPath.size();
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

void FolderWatcher::Impl::CloseTree(const std::string& path) {
  std::string folded = FoldCase(path);
  for (auto it = byPath.lower_bound(folded); it != byPath.end();) {
    const std::string& key = it->first;
    if (key.compare(0, folded.size(), folded) != 0) break;
    if (key.size() > folded.size() && key[folded.size()] != '\\') {
      ++it;
      continue;
    }
    Close(it->second);
    it = byPath.erase(it);
  }
  watchCount = byPath.size();
}

void FolderWatcher::Impl::CloseAll() {
  for (auto& [key, watch] : watches)
    if (!watch->closing) Close(key);
  byPath.clear();
  watchCount = 0;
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

void FolderWatcher::Impl::Report(const std::string& path) {
  std::lock_guard lock(mutex);
  if (queued.insert(FoldCase(path)).second) changes.push_back(path);
  if (!posted) posted = PostMessageW(window, WM_FOLDER_CHANGED, 0, 0) != FALSE;
}

FolderWatcher::FolderWatcher() : impl_(new Impl) {}

FolderWatcher::~FolderWatcher() {
  Stop();
  delete impl_;
}

void FolderWatcher::Start(HWND window, const std::vector<std::string>& folders,
                          const std::string& backUpPath) {
  Stop();
  impl_->window = window;
  impl_->roots.clear();
  for (const std::string& folder : folders)
    if (!TrimBlanks(folder).empty()) impl_->roots.push_back(folder);
  impl_->backUpPath = backUpPath;
  impl_->port.reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!impl_->port) return;
  // Armed before Start returns, so every change after it is seen; the thread owns the watches
  // from its start on.
  for (const std::string& root : impl_->roots) impl_->AddTree(root);
  impl_->thread = std::thread([impl = impl_] { impl->Run(); });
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

std::vector<std::string> FolderWatcher::TakeChanges() {
  std::lock_guard lock(impl_->mutex);
  impl_->queued.clear();
  impl_->posted = false;
  return std::exchange(impl_->changes, {});
}

size_t FolderWatcher::WatchedFolderCount() const { return impl_->watchCount; }

}  // namespace tv
