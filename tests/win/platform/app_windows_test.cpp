/*
 * Checks that AppWindows posts WM_QUIT only when its count of open windows falls back to zero.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win/window_win.h"

namespace tv::win {
namespace {

bool QuitPosted() {
  MSG quit;
  // PM_REMOVE takes the quit off the queue, so a later check sees only a newly posted one.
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

}  // namespace
}  // namespace tv::win
