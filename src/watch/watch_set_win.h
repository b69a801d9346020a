#pragma once
// The folder watcher's watches: one overlapped directory read per watched folder, all completing
// on one port, each with its own buffer. Used by one thread at a time (Start's, then the
// watcher's).
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/handles_win.h"
#include "watch/folder_coverage.h"

namespace tv {

class WatchSet : public FolderWatches {
 public:
  // recursive: each read asks for the folder's whole tree (what Windows reports below it, Wine
  // does not). maxWatches: past this many, Add refuses.
  WatchSet(bool recursive, size_t maxWatches);
  ~WatchSet() override;
  WatchSet(const WatchSet&) = delete;
  WatchSet& operator=(const WatchSet&) = delete;

  // The completion port; false when the system refuses one.
  bool Open();
  // Closes every watch, waits for their cancelled reads (bounded) and closes the port.
  void Close();
  // Has Wait return Quit, from any thread.
  void PostQuit();

  // Watches one folder; false past the limit or when it cannot be watched.
  bool Add(const std::string& path) override;
  bool Has(const std::string& path) const override;
  // Stops watching a folder and every folder inside it.
  void DropTree(const std::string& path) override;
  size_t size() const override { return byPath_.size(); }

  // One change a watch reported: the item's name below the watched folder ("sub\\a.txt" from a
  // tree's watch) and the system's action.
  struct Record {
    std::string name;
    DWORD action = 0;
  };
  struct Completion {
    enum Kind {
      Quit,      // PostQuit, or the port is gone
      Nothing,   // the time ran out, or a read of a closed watch came back
      Changes,   // records of the folder
      Overflow,  // too many changes for the buffer: the folder as a whole changed
      Gone,      // the folder is gone (deleted, renamed away, unmounted): no longer watched
    } kind = Nothing;
    std::string folder;
    std::vector<Record> records;
  };
  // Waits at most timeoutMs (INFINITE: no limit) for one watch to report. The watch reads again
  // before this returns, so nothing after it is missed.
  Completion Wait(DWORD timeoutMs);

 private:
  struct Watch;
  bool Arm(Watch& watch);
  void Cancel(Watch* watch);
  void Forget(Watch* watch);

  bool recursive_;
  size_t maxWatches_;
  win::UniqueHandle port_;
  std::map<Watch*, std::unique_ptr<Watch>> watches_;  // also those closing, until their read ends
  std::map<std::string, Watch*> byPath_;              // case-folded path -> live watch
};

}  // namespace tv
