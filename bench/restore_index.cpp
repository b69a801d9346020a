// What the Restore window does when it opens and when a name is searched, timed on the real file
// system: the backup shown from the passes' records (the copy record and the versions records,
// RecordedRestoreIndex) and then confirmed by a listing, or, without a record, listed and indexed
// (BuildRestoreIndex, on the window's listing threads); then a substring and a pattern search.
// Prints each time.
//
// Usage: tvrestorebench.exe <backup folder> <name> [threads] [records folder]
//          with a records folder, the backup is shown from its records there first, and the
//          versions the listing found are kept there as the window keeps them
//        tvrestorebench.exe record <backup folder> <records folder>
//          writes the copy record a pass leaves for the backup as it stands, and its marker
#include "backup/restore/restore_index.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "backup/medium/copy_record_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/versions/version_shelf_win.h"
#include "common/text.h"
#include "paths/paths.h"
#include "platform/win/text_win.h"

namespace {

constexpr size_t kMostFound = 5000;  // as many as the window shows

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

tv::RestoreIndexSource SourceOf(const std::string& backup) {
  return {backup,
          {},
          [shelf = std::make_shared<tv::WinVersionShelf>()](const std::string& path) {
            return shelf->ReadText(path);
          },
          tv::WinVersionShelf::FolderThere};
}

// Every copy the listing finds goes into the record, as a pass that found each one up to date
// with its source leaves it.
int WriteRecord(const std::string& backup, const std::wstring& records) {
  tv::WinFileSystem files;
  tv::RestoreIndexResult listed = tv::BuildRestoreIndex(files, SourceOf(backup), 4);
  tv::FolderIdentity identity = files.Identify(backup);
  if (listed.error || !identity.found) {
    std::fprintf(stderr, "cannot list %s\n", backup.c_str());
    return 1;
  }
  tv::WinCopyRecordStore store(records);
  tv::PassRecord record(store);
  record.Open({identity.volume, identity.index, tv::FoldCase(backup), true, tv::MediumTimes{}},
              backup);
  const tv::RestoreIndex& index = listed.index;
  size_t copies = 0;
  for (tv::IndexId folder = 1; folder < index.FolderCount(); ++folder) {
    std::string path = index.StoredFolderPath(folder);
    record.Listed(path);
    for (tv::IndexId file : index.FolderAt(folder).files) {
      const tv::RestoreIndex::File& f = index.FileAt(file);
      if (f.versions.empty() || !f.versions.front().IsCurrent()) continue;
      record.Verified(path, f.name, f.versions.front().stamp);
      ++copies;
    }
  }
  record.Close(true);
  std::printf("recorded %zu copies in %zu folders\n", copies, index.FolderCount() - 1);
  return 0;
}

// The two searches the window offers, timed: "name found N in S s, M by pattern in S s".
void PrintSearches(const tv::RestoreIndex& index, const std::string& name) {
  auto start = std::chrono::steady_clock::now();
  size_t found = index.Find(name, kMostFound).size();
  double find = Seconds(start);
  start = std::chrono::steady_clock::now();
  size_t matched = index.Find("*" + name + "?*", kMostFound).size();
  double pattern = Seconds(start);
  std::printf("found %zu named like \"%s\" in %.3f s, %zu by pattern in %.3f s", found,
              name.c_str(), find, matched, pattern);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"record")
    return WriteRecord(tv::NormalPath(tv::win::Narrow(argv[2])), argv[3]);
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: tvrestorebench.exe <backup folder> <name> [threads] [records folder]\n"
                 "       tvrestorebench.exe record <backup folder> <records folder>\n");
    return 2;
  }
  std::string backup = tv::win::Narrow(argv[1]), name = tv::win::Narrow(argv[2]);
  size_t threads = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 4;
  tv::WinFileSystem files;
  tv::RestoreIndexSource source = SourceOf(backup);
  std::optional<uint64_t> shown;
  if (argc > 4) {
    tv::WinCopyRecordStore store(argv[4]);
    auto start = std::chrono::steady_clock::now();
    std::optional<double> copies;  // when the copies alone were shown, as the window shows them
    std::optional<tv::RestoreIndexResult> shownFirst;
    std::optional<tv::RestoreIndexResult> recorded = tv::RecordedRestoreIndex(
        files, store, source, threads, nullptr, [&](const tv::RestoreIndexResult& alone) {
          shownFirst = alone;  // the window's copy, handed to its thread
          copies = Seconds(start);
        });
    double open = Seconds(start);
    shownFirst.reset();
    if (!recorded) {
      std::printf("from the record: none to trust\n");
      return 1;
    }
    shown = recorded->index.Digest();
    if (copies)
      std::printf(
          "from the record: shown %zu files in %.2f s (the copies alone), %zu older "
          "versions in %.2f s; ",
          recorded->index.FileCount(), *copies, recorded->index.KeptVersionCount(), open);
    else
      std::printf("from the record: shown %zu files and %zu older versions in %.2f s; ",
                  recorded->index.FileCount(), recorded->index.KeptVersionCount(), open);
    PrintSearches(recorded->index, name);
    std::printf("\n");
  }
  auto start = std::chrono::steady_clock::now();
  tv::RestoreIndexResult result = tv::BuildRestoreIndex(files, source, threads);
  double open = Seconds(start);
  // As the window dates the copies and keeps the versions, for its next opening.
  if (argc > 4) {
    tv::WinCopyRecordStore store(argv[4]);
    tv::DateCopies(files, store, result.index);
    tv::KeepListedVersions(files, store, result);
  }
  std::printf(
      "%zu threads: listed %zu files and %zu older versions in %.2f s (error %u, %zu folders not "
      "read)",
      threads, result.index.FileCount(), result.index.KeptVersionCount(), open, result.error,
      result.foldersNotListed);
  if (shown) {
    std::printf(", %s the record's\n",
                result.index.Digest() == *shown ? "the same as" : "differing from");
  } else {
    std::printf("; ");
    PrintSearches(result.index, name);
    std::printf("\n");
  }
  return result.error ? 1 : 0;
}
