// The notification-area icon: retried while the shell is not ready, added again after a shell
// restart, and never retried once it is not wanted.
#include "tray/tray_icon.h"

#include <gtest/gtest.h>
#include <vector>

namespace tv {
namespace {

// A shell that refuses the first `refusals` adds; the timer is a flag the test ticks by hand.
class FakeShell : public TrayIconShell {
 public:
  bool AddIcon() override {
    ++adds;
    if (refusals > 0) {
      --refusals;
      return false;
    }
    return true;
  }
  void DeleteIcon() override { ++deletes; }
  void SetRetryTimer(bool enabled) override { timer.push_back(enabled); }
  void IconLost() override { ++lost; }

  int refusals = 0;
  int adds = 0, deletes = 0, lost = 0;
  std::vector<bool> timer;  // every change of the retry timer, in order
};

class TrayIconTest : public ::testing::Test {
 protected:
  // Ticks the retry timer while it runs, at most `limit` times; returns the ticks given.
  int TickWhileRetrying(int limit = 1000) {
    int ticks = 0;
    while (keeper.Retrying() && ticks < limit) {
      keeper.RetryTick();
      ++ticks;
    }
    return ticks;
  }

  FakeShell shell;
  TrayIconKeeper keeper{shell};
};

TEST_F(TrayIconTest, ARefusedAddIsRetriedEveryTwoSecondsForTwoMinutes) {
  EXPECT_EQ(kTrayAddRetryIntervalMs * kTrayAddRetries, 120000u);
  const struct {
    int refusals;
    int ticks, adds, lost;
    std::vector<bool> timer;
  } cases[] = {
      {0, 0, 1, 0, {}},                  // the shell is there: no timer at all
      {1, 1, 2, 0, {true, false}},       // taken on the first retry
      {5, 5, 6, 0, {true, false}},       // ten seconds into logon
      {60, 60, 61, 0, {true, false}},    // taken on the very last retry
      {61, 60, 61, 1, {true, false}},    // given up after two minutes, and told
      {1000, 60, 61, 1, {true, false}},  // never there
  };
  for (const auto& c : cases) {
    FakeShell shell;
    shell.refusals = c.refusals;
    TrayIconKeeper keeper(shell);
    keeper.Show();
    int ticks = 0;
    while (keeper.Retrying() && ticks < 1000) {
      keeper.RetryTick();
      ++ticks;
    }
    keeper.RetryTick();  // a tick still queued when the timer stopped changes nothing
    EXPECT_EQ(ticks, c.ticks) << c.refusals;
    EXPECT_EQ(shell.adds, c.adds) << c.refusals;
    EXPECT_EQ(shell.lost, c.lost) << c.refusals;
    EXPECT_EQ(shell.timer, c.timer) << c.refusals;
    EXPECT_EQ(keeper.Present(), c.lost == 0) << c.refusals;
  }
}

TEST_F(TrayIconTest, ShellRestartAddsTheIconAgainOnlyWhileItIsWanted) {
  keeper.Show();
  ASSERT_TRUE(keeper.Present());
  keeper.ShellRestarted();
  EXPECT_EQ(shell.adds, 2);
  EXPECT_TRUE(keeper.Present());

  keeper.Hide();  // the window was restored: no icon wanted
  EXPECT_EQ(shell.deletes, 1);
  keeper.ShellRestarted();
  EXPECT_EQ(shell.adds, 2);
  EXPECT_FALSE(keeper.Present());
}

TEST_F(TrayIconTest, ANewShellThatIsNotReadyGetsAFreshRoundOfRetries) {
  shell.refusals = 1000;
  keeper.Show();
  EXPECT_EQ(TickWhileRetrying(), kTrayAddRetries);
  EXPECT_EQ(shell.lost, 1);
  EXPECT_TRUE(keeper.Wanted());  // still wanted: a shell that starts later gets it

  shell.refusals = 3;
  keeper.ShellRestarted();
  EXPECT_EQ(TickWhileRetrying(), 3);  // refused at the restart and on two ticks, taken on the third
  EXPECT_TRUE(keeper.Present());
  EXPECT_EQ(shell.lost, 1);
}

TEST_F(TrayIconTest, HidingStopsTheRetriesAndShowingAPresentIconAddsNothing) {
  shell.refusals = 2;
  keeper.Show();
  ASSERT_TRUE(keeper.Retrying());
  keeper.Hide();
  EXPECT_FALSE(keeper.Retrying());
  EXPECT_EQ(shell.timer, (std::vector<bool>{true, false}));
  keeper.RetryTick();
  EXPECT_EQ(shell.adds, 1);

  keeper.Show();  // the shell's second refusal: retrying again
  keeper.RetryTick();
  ASSERT_TRUE(keeper.Present());
  keeper.Show();  // "Back to tray" with the icon already there
  EXPECT_EQ(shell.adds, 3);
}

}  // namespace
}  // namespace tv
