// Benchmark only: the floor a verification is measured against. Reads every file below a folder,
// one after another, in blocks of the size the verification and the copy step use, and does
// nothing with the bytes.
//   tvreadfloor.exe FOLDER
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBlock = 256 * 1024;

struct Tally {
  unsigned long long files = 0, bytes = 0;
};

void ReadTree(const std::wstring& folder, std::vector<char>& block, Tally& tally) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ReadTree(path, block, tally);
      continue;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD read = 0;
    while (ReadFile(file, block.data(), kBlock, &read, nullptr) && read) tally.bytes += read;
    CloseHandle(file);
    ++tally.files;
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tvreadfloor.exe FOLDER\n");
    return 2;
  }
  std::vector<char> block(kBlock);
  Tally tally;
  auto start = std::chrono::steady_clock::now();
  ReadTree(std::wstring(L"\\\\?\\") + argv[1], block, tally);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu files, %.1f MB read in %.3f s: %.1f MB/s\n", tally.files, tally.bytes / 1e6,
              seconds, seconds > 0 ? tally.bytes / 1e6 / seconds : 0.0);
  return 0;
}
