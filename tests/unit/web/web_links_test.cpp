/*
 * Checks the web links built from the maker's home URL and a product name: the update, help and
 * other page URLs, the feedback mailto, and the update shortcut file.
 */
#include "web/web_links.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(WebLinks, UrlsKeepTheirOwnCaseAndDropSpacesFromTheProductName) {
  const std::string home(kMakerHomeUrl);
  // Each path is appended straight after the home URL, so it must end in a slash.
  ASSERT_EQ(home.back(), '/');
  EXPECT_EQ(ProductUpdatesUrl("Tessvale"), home + "programs/Tessvale/update");
  EXPECT_EQ(ProductUpdatesUrl("A B"), home + "programs/AB/update");
  // The help path differs in case from the update path, and the test keeps each case as it is.
  EXPECT_EQ(HelpContentsUrl("A B"), home + "Programs/AB/Help");
  EXPECT_EQ(FreeStuffUrl(), home + "programs");
  EXPECT_EQ(ProgrammersCornerUrl(), home + "Programming/vb");
  EXPECT_EQ(MakerHomePageUrl(), home);
  EXPECT_EQ(FeedbackMailUrl("Tessvale"),
            "mailto:" + std::string(kFeedbackAddress) +
                "?Subject=Tessvale comments, suggestions and bugs report&Body=Type your comments, "
                "suggestions and bugs discovered here...");
}

TEST(WebLinks, RemoveSpacesTakesOnlySpaces) {
  EXPECT_EQ(RemoveSpaces("   "), "");
  EXPECT_EQ(RemoveSpaces("Tessvale"), "Tessvale");
  // Only spaces go; a tab stays.
  EXPECT_EQ(RemoveSpaces(" a\tb c "), "a\tbc");
}

TEST(WebLinks, ShortcutIsTwoCrLfLines) {
  EXPECT_EQ(UpdateShortcutContent("A B"),
            "[InternetShortcut]\r\nURL=" + std::string(kMakerHomeUrl) + "programs/AB/update\r\n");
  // The shortcut's file name keeps the product name's spaces, unlike the URL it contains.
  EXPECT_EQ(UpdateShortcutRelativePath("A B"), "Software Updates\\A B.url");
}

}  // namespace
}  // namespace tv
