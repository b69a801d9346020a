/*
 * Wraps the streaming XXH3 128-bit hash behind a hasher whose state sits in a heap-held struct, so
 * the header needs no xxhash include. A hasher is reset when built and fed blocks in order through
 * Add; Result reads the digest without changing the state. The hexadecimal text form turns the two
 * 64-bit halves into one fixed-width string and back.
 */
#include "backup/verify/content_hash.h"

// The whole library in this one translation unit, nothing exported: the program needs no DLL.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tv {

struct ContentHasher::State {
  XXH3_state_t xxh;
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {
  XXH3_128bits_reset(&state_->xxh);
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::Add(const void* bytes, size_t size) {
  XXH3_128bits_update(&state_->xxh, bytes, size);
}

ContentHash ContentHasher::Result() const {
  XXH128_hash_t hash = XXH3_128bits_digest(&state_->xxh);
  return {hash.high64, hash.low64};
}

ContentHash HashOf(std::string_view bytes) {
  ContentHasher hasher;
  hasher.Add(bytes.data(), bytes.size());
  return hasher.Result();
}

std::string HashText(const ContentHash& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    // Each half is written from its right end one nibble at a time, so a high half of 0x1 gives
    // fifteen '0' then '1'.
    text[15 - i] = kDigits[(hash.high >> (4 * i)) & 15];
    text[31 - i] = kDigits[(hash.low >> (4 * i)) & 15];
  }
  return text;
}

std::optional<ContentHash> ParseHashText(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  ContentHash hash;
  for (size_t i = 0; i < 32; ++i) {
    char c = text[i];
    uint64_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint64_t>(c - 'a' + 10);
    else
      return std::nullopt;
    uint64_t& half = i < 16 ? hash.high : hash.low;
    // Shifting each digit in fills a half from its most significant nibble, the inverse of
    // HashText; upper-case digits are refused.
    half = (half << 4) | digit;
  }
  return hash;
}

}  // namespace tv
