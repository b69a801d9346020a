// The least a pass with nothing to copy can do: walk a source tree breadth-first, list each folder
// and its mirror once (FindFirstFileExW, basic information, large fetch), and compare the files'
// times in memory. Prints what it found and how many files a pass would copy, then its own peak
// working set.
// Usage: floor.exe <source folder> <mirror folder>
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwctype>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Entry {
  std::wstring name;
  bool isFolder;
  ULONGLONG modified;
};

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::vector<Entry> List(const std::wstring& folder) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    entries.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       Ticks(data.ftLastWriteTime)});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

std::wstring Folded(std::wstring name) {
  for (auto& c : name) c = std::towupper(c);
  return name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor.exe <source folder> <mirror folder>\n");
    return 2;
  }
  constexpr ULONGLONG kSecond = 10'000'000;
  long folders = 0, files = 0, toCopy = 0;
  std::deque<std::pair<std::wstring, std::wstring>> work{{argv[1], argv[2]}};
  while (!work.empty()) {
    auto [source, mirror] = std::move(work.front());
    work.pop_front();
    ++folders;
    std::unordered_map<std::wstring, ULONGLONG> copies;
    for (auto& copy : List(mirror))
      if (!copy.isFolder) copies.emplace(Folded(std::move(copy.name)), copy.modified / kSecond);
    for (auto& entry : List(source)) {
      if (entry.isFolder) {
        work.emplace_back(source + L"\\" + entry.name, mirror + L"\\" + entry.name);
        continue;
      }
      ++files;
      auto copy = copies.find(Folded(entry.name));
      if (copy == copies.end() || entry.modified / kSecond > copy->second) ++toCopy;
    }
  }
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  std::printf("%ld folders, %ld files, %ld to copy, peak working set %lu KB\n", folders, files,
              toCopy, static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024));
  return 0;
}
