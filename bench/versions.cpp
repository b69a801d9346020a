// Benchmark only, not a test: the cost of keeping versions. A pass that replaces 1% of a tree's
// files with versions kept and without, and the thinning of a versions tree.
//   tvversions.exe FOLDER [FILES FOLDERS RUNS VERSIONS]   (defaults 20000 2000 3 100000)
// FOLDER is emptied of what an earlier run left and filled again.
#include "backup/versions/versions.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/pass/copy_pool.h"
#include "backup/pass/listing_prefetch.h"
#include "backup/versions/version_shelf_win.h"
#include "backup/versions/version_upkeep.h"
#include "paths/paths.h"
#include "platform/win/text_win.h"

using namespace tv;

namespace {

// Seconds as a double from the performance counter, for differences between two calls.
double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Creates or truncates the file, writes text and sets its last-write time to ticks, so the walk
// sees the time chosen here.
void Write(const std::string& path, const std::string& text, int64_t ticks) {
  HANDLE file = CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // FILETIME takes the low 32 bits first, then the high 32 bits.
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

// Ignores labels and events, so a pass runs without a window.
class Quiet : public ProgressSink {
 public:
  void SetLabel(std::string_view) override {}
  void HandlePendingEvents() override {}
};

// Builds a new file system, copy pool and listing prefetch for each pass, so the off and on passes
// start alike.
PassReport Pass(const std::string& source, const std::string& backup, bool keep) {
  WinFileSystem files;
  CopyPool copies(CopyPool::DefaultThreads());
  ListingPrefetch listings(files, CopyPool::DefaultThreads());
  Quiet quiet;
  BackupWalk walk(files, quiet, &copies, &listings);
  walk.KeepVersions(keep);
  return walk.RunTargets(WholeTrees({source}), backup);
}

// File i lies in folder i % folders: with 2000 folders, file 2005 is "d5\f2005.txt".
std::string FilePath(const std::string& source, int i, int folders) {
  return source + "\\d" + std::to_string(i % folders) + "\\f" + std::to_string(i) + ".txt";
}

// The middle value after sorting; with an even count the upper of the two middle ones.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PassCosts(const std::string& source, const std::string& backup, int files, int folders,
               int runs);
void Thinning(const std::string& thin, int versions);

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: tvversions FOLDER [FILES FOLDERS RUNS VERSIONS]\n");
    return 2;
  }
  std::string root = win::Narrow(argv[1]);
  int files = argc > 2 ? _wtoi(argv[2]) : 20'000;
  int folders = argc > 3 ? _wtoi(argv[3]) : 2'000;
  int runs = argc > 4 ? _wtoi(argv[4]) : 3;
  int versions = argc > 5 ? _wtoi(argv[5]) : 100'000;
  std::string source = root + "\\src", backup = root + "\\bk";

  CreateDirectoryW(win::ExtendedPath(root).c_str(), nullptr);
  // Zero files skips the pass costs; the thinning always runs.
  if (files > 0) PassCosts(source, backup, files, folders, runs);
  Thinning(root + "\\thin", versions);
  return 0;
}

namespace {

void PassCosts(const std::string& source, const std::string& backup, int files, int folders,
               int runs) {
  // Every file starts with this one stamp; later rewrites are whole seconds after it and so newer
  // than their copies.
  const int64_t base = 13'400'000'000 * kTicksPerSecond;
  const std::string text(2048, 'x');
  CreateDirectoryW(win::ExtendedPath(source).c_str(), nullptr);
  CreateDirectoryW(win::ExtendedPath(backup).c_str(), nullptr);
  for (int d = 0; d < folders; ++d)
    CreateDirectoryW(win::ExtendedPath(source + "\\d" + std::to_string(d)).c_str(), nullptr);
  for (int i = 0; i < files; ++i) Write(FilePath(source, i, folders), text, base);
  double start = Now();
  // The first pass copies every file, with versions kept.
  PassReport first = Pass(source, backup, true);
  std::printf("first pass: %d files copied in %.2f s\n", first.filesCopied, Now() - start);

  // Each pass replaces another 1% of the files; off and on take turns, in both orders.
  int touched = files / 100, serial = 0;
  // With 20000 files each pass rewrites 200.
  std::vector<double> off, on;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      // Run 0 goes off then on, run 1 on then off, so neither setting always runs first.
      bool keep = (run + turn) % 2 == 1;
      ++serial;
      // Rewrites are one byte longer and stamped serial seconds after base; serial 1, k 0 touches
      // file 7919.
      for (int k = 0; k < touched; ++k)
        Write(FilePath(source, (serial * 7919 + k * 97) % files, folders), text + "+",
              base + serial * kTicksPerSecond);
      start = Now();
      PassReport report = Pass(source, backup, keep);
      double took = Now() - start;
      (keep ? on : off).push_back(took);
      std::printf("1%% replaced, versions %s: %d copied, %zu failures, %.3f s\n",
                  keep ? "on " : "off", report.filesCopied, report.failures.size(), took);
    }
  }
  std::printf("median: versions off %.3f s, on %.3f s, on/off %.2f\n", Median(off), Median(on),
              Median(on) / Median(off));
}

void Thinning(const std::string& thin, int versions) {
  double start;
  // VERSIONS versions of 1,000 files in 100 folders, one every 10 minutes back from now.
  CreateDirectoryW(win::ExtendedPath(thin).c_str(), nullptr);
  CreateDirectoryW(win::ExtendedPath(VersionsRoot(thin)).c_str(), nullptr);
  int64_t now = SystemTicks();
  // 100000 versions give 100 per file across the 1000 files; fewer than 1000 still give one each.
  int perFile = std::max(1, versions / 1000);
  for (int d = 0; d < 100; ++d) {
    // DestinationFolder maps "C:\d7" to thin\C\d7, the same place a pass would copy it.
    std::string copies = DestinationFolder(thin, "C:\\d" + std::to_string(d));
    std::string kept = *VersionFolder(thin, copies);
    // The levels come outermost first, since CreateDirectoryW makes one level at a time.
    for (const auto& level : DestinationLevels(thin, "C:\\d" + std::to_string(d)))
      CreateDirectoryW(win::ExtendedPath(level).c_str(), nullptr);
    for (const auto& level : DestinationLevels(VersionsRoot(thin), "C:\\d" + std::to_string(d)))
      CreateDirectoryW(win::ExtendedPath(level).c_str(), nullptr);
    for (int f = 0; f < 10; ++f) {
      std::string name = "f" + std::to_string(f) + ".txt";
      Write(copies + "\\" + name, "c", now);
      for (int v = 1; v <= perFile; ++v) {
        // Version v is v times 10 minutes old: v 1 is 10 minutes back, v 100 is 1000 minutes back.
        int64_t stamp = now - v * 10 * kTicksPerMinute;
        Write(kept + "\\" + VersionFileName(name, stamp), "v", stamp);
      }
    }
  }
  start = Now();
  WinVersionShelf shelf;
  int rounds = 0, removed = 0;
  UpkeepReport report;
  // Upkeep is called again until it reports complete, at most 100 rounds, and the removals of all
  // rounds are summed.
  do {
    report = TendVersions(shelf, thin, KeepVersions::Year, SystemTicks);
    removed += report.thinnedOut;
    ++rounds;
  } while (!report.complete && rounds < 100);
  // perFile * 1000 is the number of versions written: 100 folders of 10 files each.
  std::printf("thinning %d versions: %d removed in %.2f s, %d run(s) of at most %lld s\n",
              perFile * 1000, removed, Now() - start, rounds,
              static_cast<long long>(kUpkeepTimeLimit / kTicksPerSecond));
}

}  // namespace
