#pragma once
// Folder listings made ahead of the walk on a few threads of their own. Under Wine a listing is
// mostly waiting on the server and on the system, so the walk's thread no longer waits for each
// folder in turn: it finds most listings made when it comes to them.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backup/file_system.h"

namespace tv {

class ListingPrefetch {
 public:
  struct Listing {
    uint32_t error = 0;  // as BackupFileSystem::List returns it
    std::vector<FolderEntry> entries;
  };

  // The file system must take calls from several threads at once. Starts the threads as
  // CopyPool does (std::system_error when the system refuses every one).
  ListingPrefetch(BackupFileSystem& fs, size_t threads);
  // Waits for the listings being made; the queued ones are dropped.
  ~ListingPrefetch();
  ListingPrefetch(const ListingPrefetch&) = delete;
  ListingPrefetch& operator=(const ListingPrefetch&) = delete;

  // Queues a listing of folder, unless one is already queued, being made or made and not taken.
  void Request(const std::string& folder);
  // The listing of folder: the one made ahead, or made now on this thread if it was not asked
  // for or has not started yet. While another thread is making it, waitSlice runs every
  // `slice`, so the caller's windows stay alive during a huge folder.
  Listing Take(const std::string& folder, const std::function<void()>& waitSlice,
               std::chrono::milliseconds slice);
  // Forgets every listing not taken (the walk may have changed the folders since).
  void Clear();
  // Listings queued, being made or made and not taken.
  size_t Held();
  // Entries in the listings made and not taken: what the prefetch holds in memory.
  size_t HeldEntries();

 private:
  struct Slot {
    bool started = false;
    std::optional<Listing> listing;  // once made
  };
  Listing ListNow(const std::string& folder);
  void Work();

  BackupFileSystem& fs_;
  std::mutex mutex_;
  std::condition_variable queued_, made_;
  std::deque<std::string> queue_;
  std::unordered_map<std::string, Slot> slots_;
  size_t heldEntries_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tv
