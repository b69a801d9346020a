/*
 * Keeps one overlapped ReadDirectoryChangesW per folder, each Watch keyed on the completion port
 * by its own address. Add opens and arms a watch; Wait takes one completion, turns its buffer into
 * records and arms again; Cancel closes the folder but keeps the Watch in watches_ until its
 * cancelled read returns, since the system may write its buffer until then.
 */
#include "watch/watch_set_win.h"

#include "common/text.h"
#include "platform/win/text_win.h"
#include "watch/watch_coverage.h"

namespace tv {

namespace {

// Names, sizes and write times only: attribute or security changes complete no read.
constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr ULONG_PTR kQuitKey = 0;
// Per-folder watches are many, so their buffers are small; an overflow only reports the folder.
constexpr size_t kFolderBufferBytes = 4096;
// A tree's watch reports everything below the folder into one buffer, hence the larger size.
constexpr size_t kTreeBufferBytes = 64 * 1024;
constexpr DWORD kCancelDrainMs = 2000;

}  // namespace

struct WatchSet::Watch {
  OVERLAPPED overlapped = {};
  win::UniqueHandle folder;
  std::string path;           // UTF-8, no trailing separator except at a drive root
  std::vector<DWORD> buffer;  // DWORD-aligned, as the change records need
  bool closing = false;
};

WatchSet::WatchSet(bool recursive, size_t maxWatches)
    : recursive_(recursive), maxWatches_(maxWatches) {}

WatchSet::~WatchSet() { Close(); }

bool WatchSet::Open() {
  Close();
  port_.reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  return static_cast<bool>(port_);
}

void WatchSet::PostQuit() { PostQueuedCompletionStatus(port_.get(), 0, kQuitKey, nullptr); }

bool WatchSet::Add(const std::string& path) {
  // The limit counts live watches only; those closing hold no place.
  if (byPath_.size() >= maxWatches_ || !port_) return false;
  auto watch = std::make_unique<Watch>();
  watch->path = path;
  watch->buffer.resize((recursive_ ? kTreeBufferBytes : kFolderBufferBytes) / sizeof(DWORD));
  watch->folder.reset(CreateFileW(win::ExtendedPath(path).c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                  nullptr));
  if (!watch->folder) return false;
  // The Watch's address becomes the completion key by which Wait finds it; the Watch stays at that
  // address because it sits behind a unique_ptr.
  if (!CreateIoCompletionPort(watch->folder.get(), port_.get(),
                              reinterpret_cast<ULONG_PTR>(watch.get()), 0))
    return false;
  if (!Arm(*watch)) return false;
  byPath_[FoldCase(path)] = watch.get();
  Watch* key = watch.get();
  watches_[key] = std::move(watch);
  return true;
}

bool WatchSet::Has(const std::string& path) const { return byPath_.count(FoldCase(path)) > 0; }

bool WatchSet::Arm(Watch& watch) {
  // The overlapped is zeroed for each new read; no completion routine is passed, so the result
  // arrives on the port.
  watch.overlapped = {};
  return ReadDirectoryChangesW(watch.folder.get(), watch.buffer.data(),
                               static_cast<DWORD>(watch.buffer.size() * sizeof(DWORD)), recursive_,
                               kChangeFilter, nullptr, &watch.overlapped, nullptr) != FALSE;
}

// The read still pending on the folder completes as cancelled; the watch is freed then.
void WatchSet::Cancel(Watch* watch) {
  // closing is set before the cancel so that the completion, whenever it comes, only frees the
  // Watch.
  watch->closing = true;
  CancelIoEx(watch->folder.get(), &watch->overlapped);
  watch->folder.reset();
}

// Drops a watch that has no read pending; a newer watch on the same path stays.
void WatchSet::Forget(Watch* watch) {
  auto entry = byPath_.find(FoldCase(watch->path));
  if (entry != byPath_.end() && entry->second == watch) byPath_.erase(entry);
  watches_.erase(watch);
}

void WatchSet::DropTree(const std::string& path) {
  EraseTree(byPath_, FoldCase(path), [&](Watch* watch) { Cancel(watch); });
}

void WatchSet::Close() {
  for (auto& [key, watch] : watches_)
    if (!watch->closing) Cancel(key);
  byPath_.clear();
  // Collect the cancelled reads before their buffers go; a platform that never completes one
  // cannot write into it either, its folder being closed.
  while (!watches_.empty() && port_) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    GetQueuedCompletionStatus(port_.get(), &bytes, &key, &overlapped, kCancelDrainMs);
    // A null overlapped ends the drain: the wait ran out, or a completion without one, such as a
    // posted quit, came.
    if (!overlapped) break;
    watches_.erase(reinterpret_cast<Watch*>(key));
  }
  watches_.clear();
  port_.reset();
}

WatchSet::Completion WatchSet::Wait(DWORD timeoutMs) {
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  BOOL ok = GetQueuedCompletionStatus(port_.get(), &bytes, &key, &overlapped, timeoutMs);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!overlapped) {
    Completion nothing;
    // A posted quit comes back as success with no overlapped, a closed port as another error; only
    // a timeout means Nothing.
    if (error != WAIT_TIMEOUT) nothing.kind = Completion::Quit;
    return nothing;
  }
  auto found = watches_.find(reinterpret_cast<Watch*>(key));
  if (found == watches_.end()) return {};
  Watch& watch = *found->second;
  if (watch.closing) {
    watches_.erase(found);
    return {};
  }
  Completion done{Completion::Changes, watch.path, {}};
  // Any other error ends this watch: it leaves both maps and is not armed again.
  if (error != ERROR_SUCCESS && error != ERROR_NOTIFY_ENUM_DIR) {
    Forget(&watch);
    done.kind = Completion::Gone;
    return done;
  }
  // ERROR_NOTIFY_ENUM_DIR, or a completion with no bytes, means the changes did not fit: only the
  // folder is reported.
  if (error == ERROR_NOTIFY_ENUM_DIR || bytes == 0) {
    done.kind = Completion::Overflow;
  } else {
    const auto* base = reinterpret_cast<const BYTE*>(watch.buffer.data());
    for (DWORD offset = 0; offset < bytes;) {
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
      std::string name = win::Narrow(
          std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t)));
      done.records.push_back({std::move(name), record->Action});
      if (record->NextEntryOffset == 0) break;
      offset += record->NextEntryOffset;
    }
  }
  // The records are still returned when the new read cannot start; the watch is dropped after
  // them.
  if (!Arm(watch)) Forget(&watch);
  return done;
}

}  // namespace tv
