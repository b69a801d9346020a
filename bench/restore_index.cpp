// What the Restore window does when it opens and when a name is searched: the backup folder and
// its versions tree listed and indexed (BuildRestoreIndex over the real file system, on the
// window's listing threads), then a substring and a pattern search. Prints each time.
// Usage: tvrestorebench.exe <backup folder> <name> [threads]
#include "backup/restore/restore_index.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backup/medium/file_system_win.h"
#include "platform/win/text_win.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tvrestorebench.exe <backup folder> <name> [threads]\n");
    return 2;
  }
  std::string backup = tv::win::Narrow(argv[1]), name = tv::win::Narrow(argv[2]);
  size_t threads = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 4;
  tv::WinFileSystem files;
  auto start = std::chrono::steady_clock::now();
  tv::RestoreIndexResult result = tv::BuildRestoreIndex(files, {backup, {}}, threads);
  double open = Seconds(start);
  start = std::chrono::steady_clock::now();
  size_t found = result.index.Find(name, 5000).size();
  double find = Seconds(start);
  start = std::chrono::steady_clock::now();
  size_t matched = result.index.Find("*" + name + "?*", 5000).size();
  double pattern = Seconds(start);
  std::printf(
      "%zu threads: opened %zu files and %zu older versions in %.2f s (error %u, %zu folders not "
      "read); found %zu named like \"%s\" in %.3f s, %zu by pattern in %.3f s\n",
      threads, result.index.FileCount(), result.index.KeptVersionCount(), open, result.error,
      result.foldersNotListed, found, name.c_str(), find, matched, pattern);
  return result.error ? 1 : 0;
}
