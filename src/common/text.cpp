/*
 * UTF-8 helpers built on a one-code-point decoder. FoldCase decodes each code point, lowers
 * letters from a few alphabets and re-encodes them. CharCount and FirstChars step through the text
 * with the same decoder, so each malformed byte counts as one character. The comparisons fold both
 * sides first and then compare the folded bytes.
 */
#include "common/text.h"

namespace tv {

std::string_view TrimBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  // Empty text, or text made only of blanks, gives an empty view.
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

namespace {

// Decodes one code point; malformed bytes come through as themselves.
char32_t Decode(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte sets how many continuation bytes follow: 0xF0 and up takes three, 0xE0 two, 0xC0
  // one; ASCII and stray continuation bytes take none.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // A sequence that would run past the end comes back as its lone lead byte, and only that byte is
  // consumed.
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return c;
  }
  // This masks off the length bits of the lead byte: with extra 2, 0x3F >> 2 = 0x0F, so lead 0xE2
  // keeps the value 2.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    // A non-continuation byte abandons the sequence and consumes only the lead byte, so the next
    // byte is decoded on its own.
    if ((d & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t Lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {  // Latin Extended-A
    // In Latin Extended-A, capitals sit at even code points, except in 0x139–0x148 and 0x179–0x17E
    // where they sit at odd ones; the lower case is the capital plus one. For example, 0x100 gives
    // 0x101 and 0x139 gives 0x13A.
    bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool isUpper = oddLower ? (c % 2 == 1) : (c % 2 == 0);
    return isUpper ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  // Cyrillic 0x400–0x40F lowers to 80 code points higher: 0x401 gives 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) Encode(Lower(Decode(utf8, i)), out);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return FoldCase(a) == FoldCase(b);
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  return FoldCase(a).compare(FoldCase(b));
}

size_t CharCount(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    Decode(utf8, i);
    ++n;
  }
  return n;
}

std::string_view FirstChars(std::string_view utf8, size_t n) {
  size_t i = 0;
  while (n > 0 && i < utf8.size()) {
    Decode(utf8, i);
    --n;
  }
  return utf8.substr(0, i);
}

std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Only a count of exactly 1 takes the singular; 0 gives "0 files".
std::string Counted(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace tv
