/*
 * Checks the text helpers: case folding and comparison that reach beyond ASCII, counting and
 * cutting by code point rather than byte, cutting at a NUL, trimming blanks, and phrasing a count
 * with its word.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(Text, FoldCaseMapsLettersOfSeveralScripts) {
  EXPECT_EQ(FoldCase("C:\\DOCS\\Ä"), "c:\\docs\\ä");
  EXPECT_EQ(FoldCase("ДОК"), "док");
  EXPECT_EQ(FoldCase("ΑΒΓ"), "αβγ");
  EXPECT_EQ(FoldCase("ŁĄ"), "łą");
  EXPECT_EQ(FoldCase("日本"), "日本");
  EXPECT_TRUE(EqualsIgnoringCase("c:\\Docs", "C:\\DOCS"));
  EXPECT_LT(CompareIgnoringCase("apple", "Banana"), 0);
  EXPECT_EQ(CompareIgnoringCase("ABC", "abc"), 0);
}

TEST(Text, CharactersCountCodePoints) {
  // aé日 is six bytes in UTF-8 but three code points.
  EXPECT_EQ(CharCount("aé日"), 3u);
  EXPECT_EQ(FirstChars("aé日x", 3), "aé日");
  EXPECT_EQ(FirstChars("ab", 5), "ab");
}

TEST(Text, BeforeNulAndTrim) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs in the string; a plain literal would already end at the
  // first.
  EXPECT_EQ(BeforeNul("ab\0c\0"s), "ab");
  EXPECT_EQ(BeforeNul("\0ab"s), "");
  EXPECT_EQ(BeforeNul("abc"), "abc");
  EXPECT_EQ(TrimBlanks("  a b \t"), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(Counted, TheWordThatGoesWithTheCount) {
  EXPECT_EQ(Counted(0, "file", "files"), "0 files");
  EXPECT_EQ(Counted(1, "file was", "files were"), "1 file was");
  EXPECT_EQ(Counted(2, "older version", "older versions"), "2 older versions");
}

}  // namespace
}  // namespace tv
