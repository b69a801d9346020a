/*
 * Lists folders ahead of the walk on worker threads, keeping a slot per requested folder until it
 * is taken. Request creates the slot, a worker marks it started when it takes the folder and fills
 * it once listed. Take lists on the caller's thread when there is no slot or it has not started,
 * and otherwise waits on made_ for the worker's result. heldEntries_ counts entries in filled
 * slots: Work adds them and Take subtracts them.
 */
#include "backup/pass/listing_prefetch.h"

#include <algorithm>

#include "common/worker_threads.h"

namespace tv {

ListingPrefetch::ListingPrefetch(BackupFileSystem& fs, size_t threads) : fs_(fs) {
  StartWorkers(workers_, threads, [this] { Work(); });
}

ListingPrefetch::~ListingPrefetch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void ListingPrefetch::Request(const std::string& folder) {
  {
    std::lock_guard lock(mutex_);
    // A folder that already has a slot is not queued again, so one listing answers every request
    // until it is taken.
    if (!slots_.try_emplace(folder).second) return;
    queue_.push_back(folder);
  }
  queued_.notify_one();
}

ListingPrefetch::Listing ListingPrefetch::ListNow(const std::string& folder) {
  Listing listing;
  listing.error = fs_.List(folder, listing.entries);
  return listing;
}

ListingPrefetch::Listing ListingPrefetch::Take(const std::string& folder,
                                               const std::function<void()>& waitSlice,
                                               std::chrono::milliseconds slice) {
  std::unique_lock lock(mutex_);
  auto slot = slots_.find(folder);
  if (slot == slots_.end()) {
    lock.unlock();
    return ListNow(folder);
  }
  if (!slot->second.started) {
    // Still queued: making it here is quicker than waiting for a worker to reach it.
    queue_.erase(std::find(queue_.begin(), queue_.end(), folder));
    slots_.erase(slot);
    lock.unlock();
    return ListNow(folder);
  }
  // Other listings finishing wake this wait too; the slices are kept by the clock.
  auto nextSlice = std::chrono::steady_clock::now() + slice;
  for (;;) {
    slot = slots_.find(folder);
    if (slot->second.listing) break;
    // waitSlice runs with the lock dropped, so it may take its time while workers go on filling
    // slots.
    if (made_.wait_until(lock, nextSlice) == std::cv_status::timeout) {
      if (waitSlice) {
        lock.unlock();
        waitSlice();
        lock.lock();
      }
      nextSlice = std::chrono::steady_clock::now() + slice;
    }
  }
  Listing listing = std::move(*slot->second.listing);
  heldEntries_ -= listing.entries.size();
  slots_.erase(slot);
  return listing;
}

void ListingPrefetch::Clear() {
  std::unique_lock lock(mutex_);
  queue_.clear();
  // Listings being made are still waited for: their workers write into their slots.
  made_.wait(lock, [this] {
    return std::none_of(slots_.begin(), slots_.end(), [](const auto& slot) {
      return slot.second.started && !slot.second.listing;
    });
  });
  slots_.clear();
  heldEntries_ = 0;
}

size_t ListingPrefetch::Held() {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

size_t ListingPrefetch::HeldEntries() {
  std::lock_guard lock(mutex_);
  return heldEntries_;
}

void ListingPrefetch::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Returns even with folders still queued: on stopping, the destructor has already cleared the
    // queue.
    if (stopping_) return;
    std::string folder = std::move(queue_.front());
    queue_.pop_front();
    slots_[folder].started = true;
    lock.unlock();
    Listing listing = ListNow(folder);
    lock.lock();
    // The slot is looked up again by name after relocking. made_ wakes both Take and Clear, which
    // waits for started listings to be filled.
    heldEntries_ += listing.entries.size();
    slots_[folder].listing = std::move(listing);
    made_.notify_all();
  }
}

}  // namespace tv
