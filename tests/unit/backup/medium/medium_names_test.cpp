/*
 * Checks NameNoMediumHolds. Names with reserved characters, a colon or a tab must be refused;
 * plain, non-Latin, tilde-led and trailing-dot names must pass.
 */
#include "backup/medium/medium_names.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(NameNoMediumHolds, ReservedCharactersAndControlCharacters) {
  struct Case {
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"a*b.txt", true},
      {"q?.txt", true},
      {"say\".txt", true},
      {"lt<.txt", true},
      {"gt>.txt", true},
      {"pipe|.txt", true},
      {"a:b", true},
      {"tab\there", true},
      {"report.txt", false},
      {"trailing dot.", false},  // held by some media: the medium itself decides
      {"Отчёт 日本.txt", false},
      {"~$report.docx", false},
      {"a b (2).txt", false},
  };
  // Each failure is streamed with its name, so a failing case shows which one.
  for (const Case& c : cases) EXPECT_EQ(NameNoMediumHolds(c.name), c.refused) << c.name;
}

}  // namespace
}  // namespace tv
