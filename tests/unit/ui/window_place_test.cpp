// Where the Restore window opens: where it was left, scaled, and whole on the screen.
#include "ui/window_place.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(WindowPlace, OpensWholeOnTheScreenWhereverItWasLeft) {
  const PlaceRect screen{0, 0, 1024, 738};   // 1024x768 less the taskbar
  const PlaceRect planned{0, 0, 1086, 720};  // the planned size at 150%
  struct Case {
    std::string name;
    std::optional<SavedPlace> saved;
    int dpi;
    PlaceRect expected;
  };
  const Case cases[] = {
      {"never moved, too wide at 150%: as wide as the screen",
       std::nullopt,
       144,
       {0, 9, 1024, 720}},
      {"left where it was", SavedPlace{{100, 50, 700, 500}, 96}, 96, {100, 50, 700, 500}},
      {"left half off the right edge: moved back",
       SavedPlace{{800, 50, 700, 500}, 96},
       96,
       {324, 50, 700, 500}},
      {"left off the top left", SavedPlace{{-31, -20, 700, 500}, 96}, 96, {0, 0, 700, 500}},
      {"saved at 96, shown at 144: scaled",
       SavedPlace{{100, 50, 600, 400}, 96},
       144,
       {124, 75, 900, 600}},  // then moved back onto the screen
      {"shrunk below the least size: grown",
       SavedPlace{{10, 10, 100, 80}, 96},
       96,
       {10, 10, 500, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpeningPlace(c.saved, planned, 500, 300, screen, c.dpi), c.expected);
  }
}

TEST(WindowPlace, IsRememberedAsTextAndDamagedTextIsNone) {
  SavedPlace place{{-5, 20, 700, 500}, 144};
  EXPECT_EQ(PlaceText(place), "-5,20,700,500,144");
  std::optional<SavedPlace> back = ParsePlace(PlaceText(place));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rect, place.rect);
  EXPECT_EQ(back->dpi, 144);
  for (const char* bad : {"", "1,2,3", "1,2,3,4,96x", "1,2,0,4,96", "1,2,3,4,5", "a,b,c,d,e"})
    EXPECT_FALSE(ParsePlace(bad)) << bad;
}

// Column widths the user dragged: kept as text with the screen's pixels per inch, and brought
// back at the screen's now, never narrower than the least given.
TEST(ColumnWidths, AreRememberedAsTextAndScaledToTheScreenNow) {
  SavedWidths saved{{{"Items.Name", 300}, {"Versions.Size", 61}}, 96};
  EXPECT_EQ(WidthsText(saved), "96;Items.Name=300;Versions.Size=61");
  EXPECT_EQ(ParseWidths(WidthsText(saved)), saved);
  EXPECT_EQ(ParseWidths("144"), (SavedWidths{{}, 144}));
  for (const char* bad : {"", "96;", "96;Items.Name", "96;=5", "96;Items.Name=0", "96;A=5x",
                          "20;A=5", "x;A=5", "96;A=5;;B=6"})
    EXPECT_FALSE(ParseWidths(bad)) << bad;
  struct Case {
    std::string name;
    int dpi, least;
    std::map<std::string, int> expected;
  };
  const Case cases[] = {
      {"at the same scale", 96, 10, {{"Items.Name", 300}, {"Versions.Size", 61}}},
      {"at 150%, rounded", 144, 10, {{"Items.Name", 450}, {"Versions.Size", 92}}},
      {"at a smaller scale, rounded", 64, 10, {{"Items.Name", 200}, {"Versions.Size", 41}}},
      {"no narrower than the least", 96, 80, {{"Items.Name", 300}, {"Versions.Size", 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScaledWidths(saved, c.dpi, c.least), c.expected);
  }
}

}  // namespace
}  // namespace tv
