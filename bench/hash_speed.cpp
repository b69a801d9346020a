// Benchmark only: how fast the two candidate content hashes run here, on 256 KB blocks (the copy
// step's block): XXH3-128 compiled in, and SHA-256 through the system's BCrypt.
//   tvhashspeed.exe [MEGABYTES]
#include <windows.h>

#include <bcrypt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backup/verify/content_hash.h"

namespace {

// Each timed run feeds the hash this one buffer again and again.
constexpr size_t kBlock = 256 * 1024;

// Times a single call of hash, handed the block count, on the steady clock and returns the
// requested megabytes divided by the seconds it took.
template <typename Hash>
double MegabytesPerSecond(size_t megabytes, Hash hash) {
  auto start = std::chrono::steady_clock::now();
  // One megabyte is exactly four blocks, so 1024 MB become 4096 calls of the block loop and the
  // rate covers all that was asked.
  hash(megabytes * 1024 * 1024 / kBlock);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return megabytes / took.count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Without an argument 1024 MB are hashed.
  size_t megabytes = argc > 1 ? static_cast<size_t>(_wtoi(argv[1])) : 1024;
  std::vector<unsigned char> block(kBlock);
  // A fixed pattern, so both hashes get the same bytes on every run.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);

  // The digest is printed inside the timed span, so its formatting counts in the rate.
  double xxh = MegabytesPerSecond(megabytes, [&](size_t blocks) {
    tv::ContentHasher hasher;
    for (size_t b = 0; b < blocks; ++b) hasher.Add(block.data(), block.size());
    std::printf("xxh3-128 %s\n", tv::HashText(hasher.Result()).c_str());
  });

  // The provider is opened outside the timed call, so only creating, feeding and finishing the
  // hash are measured.
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
    std::printf("SHA-256 through BCrypt is not available\n");
    return 1;
  }
  double sha = MegabytesPerSecond(megabytes, [&](size_t blocks) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    for (size_t b = 0; b < blocks; ++b)
      BCryptHashData(hash, block.data(), static_cast<ULONG>(block.size()), 0);
    unsigned char digest[32];
    // SHA-256 yields 32 bytes; only the first two are printed.
    BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
    std::printf("sha-256 %02x%02x...\n", digest[0], digest[1]);
  });
  BCryptCloseAlgorithmProvider(algorithm, 0);
  std::printf("%zu MB in 256 KB blocks: XXH3-128 %.0f MB/s, SHA-256 (BCrypt) %.0f MB/s\n",
              megabytes, xxh, sha);
  return 0;
}
