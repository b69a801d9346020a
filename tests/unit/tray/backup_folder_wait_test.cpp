#include "tray/backup_folder_wait.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using Look = BackupFolderWait::Look;
using Answer = BackupFolderWait::Answer;
using namespace std::chrono_literals;

class BackupFolderWaitTest : public ::testing::Test {
 protected:
  BackupFolderWaitTest() : wait([this] { return now; }) {}

  // Ticks once a second for the given time; returns the looks they started.
  std::vector<Look> TicksFor(std::chrono::seconds span) {
    std::vector<Look> looks;
    for (auto end = now + span; now < end;) {
      now += 1s;
      if (Look look = wait.Tick(); look != Look::None) looks.push_back(look);
    }
    return looks;
  }

  std::chrono::steady_clock::time_point now{};
  BackupFolderWait wait;
};

TEST_F(BackupFolderWaitTest, NoPassMissedTheFolderNoLookAndNoPass) {
  EXPECT_TRUE(TicksFor(60s).empty());
  EXPECT_EQ(wait.VolumeArrived(), Look::None);
  wait.PassEnded(false);
  EXPECT_FALSE(wait.Waiting());
  EXPECT_EQ(wait.VolumeArrived(), Look::None);
  EXPECT_EQ(wait.Looked(true, false), Answer::Nothing);
}

TEST_F(BackupFolderWaitTest, LooksEveryFiveSecondsAndOneLevelDeeperEveryThirty) {
  wait.PassEnded(true);
  std::vector<Look> looks;
  for (int i = 0; i < 12; ++i) {
    std::vector<Look> these = TicksFor(5s);
    ASSERT_EQ(these.size(), 1u) << "one look per 5 s, after " << (i + 1) * 5 << " s";
    looks.push_back(these.front());
    EXPECT_EQ(wait.Looked(false, false), Answer::Nothing);
  }
  std::vector<Look> expected(12, Look::Near);
  expected[5] = expected[11] = Look::Deep;  // at 30 s and 60 s
  EXPECT_EQ(looks, expected);
}

TEST_F(BackupFolderWaitTest, ALookThatHangsIsNeverJoinedByAnother) {
  wait.PassEnded(true);
  EXPECT_EQ(TicksFor(5s).size(), 1u);
  EXPECT_TRUE(TicksFor(120s).empty());  // a share that does not answer
  EXPECT_EQ(wait.VolumeArrived(), Look::None);
  EXPECT_EQ(wait.Looked(false, false), Answer::LookAgain);  // a volume arrived meanwhile
  EXPECT_EQ(wait.NextLook(), Look::Deep);
  EXPECT_EQ(wait.Looked(true, false), Answer::RunPass);
}

TEST_F(BackupFolderWaitTest, ABurstOfVolumeMessagesGivesOnePass) {
  wait.PassEnded(true);
  EXPECT_EQ(wait.VolumeArrived(), Look::Deep);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(wait.VolumeArrived(), Look::None);
  EXPECT_TRUE(TicksFor(10s).empty()) << "the look under way is the only one";
  // The first look came too early (the volume not mounted yet): one more, not twenty.
  EXPECT_EQ(wait.Looked(false, false), Answer::LookAgain);
  EXPECT_EQ(wait.NextLook(), Look::Deep);
  EXPECT_EQ(wait.Looked(true, false), Answer::RunPass);
  EXPECT_FALSE(wait.Waiting());
  // The rest of the burst, and the timer's last tick, find nothing to wait for.
  EXPECT_EQ(wait.VolumeArrived(), Look::None);
  EXPECT_TRUE(TicksFor(30s).empty());
}

TEST_F(BackupFolderWaitTest, TheFolderBackWhileAPassRunsIsLeftToThatPass) {
  wait.PassEnded(true);
  ASSERT_EQ(TicksFor(5s).size(), 1u);
  EXPECT_EQ(wait.Looked(true, true), Answer::Nothing);
  EXPECT_TRUE(wait.Waiting());
  wait.PassEnded(true);  // it had started before the drive came: the looks go on
  ASSERT_EQ(TicksFor(5s).size(), 1u);
  EXPECT_EQ(wait.Looked(true, false), Answer::RunPass);
}

TEST_F(BackupFolderWaitTest, APassThatReachedTheFolderEndsTheWaitAndDropsTheLookUnderWay) {
  wait.PassEnded(true);
  ASSERT_EQ(wait.VolumeArrived(), Look::Deep);
  wait.PassEnded(false);  // Back up now reached it meanwhile
  EXPECT_EQ(wait.Looked(true, false), Answer::Nothing);
  EXPECT_TRUE(TicksFor(30s).empty());
}

TEST_F(BackupFolderWaitTest, ForgottenWhenTheSettingsNameAnotherFolder) {
  wait.PassEnded(true);
  ASSERT_EQ(TicksFor(5s).size(), 1u);
  wait.Forget();
  EXPECT_EQ(wait.Looked(true, false), Answer::Nothing);
  EXPECT_EQ(wait.VolumeArrived(), Look::None);
}

}  // namespace
}  // namespace tv
