#pragma once
// What a copy holds, in 128 bits: XXH3-128 of its bytes, computed as they are read. Fast enough to
// ride along with every copy (it keeps up with memory, far ahead of any disk), and no defence
// against a forger: it finds bit rot, a truncation, a hand edit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

struct ContentHash {
  uint64_t high = 0;
  uint64_t low = 0;
  bool operator==(const ContentHash&) const = default;
};

// 32 lower-case hexadecimal digits, high half first.
std::string HashText(const ContentHash& hash);
// None for anything that is not exactly such a text.
std::optional<ContentHash> ParseHashText(std::string_view text);

// Hashes bytes handed in blocks, in order.
class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  void Add(const void* bytes, size_t size);
  ContentHash Result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

ContentHash HashOf(std::string_view bytes);

}  // namespace tv
