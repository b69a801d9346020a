#pragma once
// Portable text helpers. All text inside the program is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

// Blanks (spaces and tabs) removed from both ends.
std::string_view TrimBlanks(std::string_view text);

// Lower-case form for comparisons that ignore case, as the Windows shell and list boxes do:
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters are mapped; others stay.
std::string FoldCase(std::string_view utf8);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Compares like a sorted Windows list box: case ignored; <0, 0 or >0.
int CompareIgnoringCase(std::string_view a, std::string_view b);

// Number of characters (code points) of UTF-8 text, and its first n characters.
size_t CharCount(std::string_view utf8);
std::string_view FirstChars(std::string_view utf8, size_t n);

// "1 file", "3 files": a count with the word that goes with it.
std::string Counted(int64_t count, std::string_view one, std::string_view many);

// The text before its first NUL character; the whole text when it holds none.
std::string_view BeforeNul(std::string_view text);

}  // namespace tv
