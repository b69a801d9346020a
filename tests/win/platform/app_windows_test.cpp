#include <windows.h>

#include <gtest/gtest.h>
#include <memory>

#include "platform/win/window_win.h"

namespace tv::win {
namespace {

bool QuitPosted() {
  MSG quit;
  return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

TEST(AppWindowsTest, TheLoopEndsWhenTheLastWindowCloses) {
  AppWindows windows;
  windows.Opened();
  windows.Opened();
  windows.Closed();
  EXPECT_FALSE(QuitPosted());
  windows.Closed();
  EXPECT_TRUE(QuitPosted());
  EXPECT_EQ(windows.Count(), 0);
}

// A window handed no AppWindows counts into the last made that still lives, whatever order the
// others went in.
TEST(AppWindowsTest, AWindowWithoutOneCountsIntoTheLastThatLives) {
  EXPECT_EQ(AppWindowCount(), 0);
  AppWindowOpened();  // none lives: counted nowhere
  auto first = std::make_unique<AppWindows>();
  auto second = std::make_unique<AppWindows>();
  auto third = std::make_unique<AppWindows>();
  AppWindowOpened();
  EXPECT_EQ(third->Count(), 1);
  second.reset();
  third.reset();
  AppWindowOpened();
  EXPECT_EQ(first->Count(), 1);
  EXPECT_EQ(AppWindowCount(), 1);
  auto fourth = std::make_unique<AppWindows>();
  first.reset();
  AppWindowOpened();
  EXPECT_EQ(fourth->Count(), 1);
  AppWindowClosed();
  EXPECT_TRUE(QuitPosted());
  fourth.reset();
  EXPECT_EQ(AppWindowCount(), 0);
}

}  // namespace
}  // namespace tv::win
