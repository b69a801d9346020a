// A copy on real files as what watches the backup folder hears it: block by block, its reads of
// the source apart, and stopped when told, leaving nothing behind.
#include "backup/copy_pulse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/medium/file_calls_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/medium/medium_times.h"
#include "backup/temp_tree.h"
#include "platform/win/text_win.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using namespace tv::testing;

constexpr size_t kBig = 3 * 1024 * 1024;  // a dozen blocks

class CountingPulse : public CopyPulse {
 public:
  explicit CountingPulse(int stopAt = -1) : stopAt_(stopAt) {}
  bool Moved() override {
    if (away_) ++movedWhileAway;
    return ++moved != stopAt_;
  }
  void Away(bool away) override {
    if (away) ++aways;
    away_ = away;
  }
  int moved = 0, aways = 0, movedWhileAway = 0;

 private:
  int stopAt_;
  bool away_ = false;
};

class CopyPulseTest : public SourceAndBackupTest {
 protected:
  CopyPulseTest() : SourceAndBackupTest("CopyPulse") {}
  WinFileSystem files;
};

TEST_F(CopyPulseTest, ACopyMovesBlockByBlockWithItsSourceReadsApart) {
  WriteText(source + "\\big.bin", std::string(kBig, 'x'));
  CountingPulse pulse;
  CopyPulse::Scope scope(pulse);
  EXPECT_TRUE(files.CopyFileAtomically(source + "\\big.bin", backup + "\\big.bin", "").ok());
  EXPECT_GE(pulse.moved, 12);
  EXPECT_GE(pulse.aways, 13);  // the opening, each read, the stamp after
  EXPECT_EQ(pulse.movedWhileAway, 0);
  // The system's copy (a version where no link can be made) tells it too.
  CountingPulse versions;
  CopyPulse::Scope inner(versions);
  EXPECT_TRUE(file_calls::CopyFileMoving(win::ExtendedPath(backup + "\\big.bin"),
                                         win::ExtendedPath(backup + "\\kept.bin"), true));
  EXPECT_GE(versions.moved, 1);
  EXPECT_TRUE(ReadText(backup + "\\kept.bin") == std::string(kBig, 'x'));
  EXPECT_EQ(ModifiedTicks(backup + "\\kept.bin"), ModifiedTicks(backup + "\\big.bin"));
}

TEST_F(CopyPulseTest, ACopyToldToStopLeavesTheOldCopyAndNothingElse) {
  WriteText(source + "\\big.bin", std::string(kBig, 'x'));
  ASSERT_TRUE(files.CopyFileAtomically(source + "\\big.bin", backup + "\\big.bin", "").ok());
  WriteText(source + "\\big.bin", std::string(kBig, 'y'));
  SetModifiedTicks(source + "\\big.bin", ModifiedTicks(backup + "\\big.bin") + kTicksPerSecond);
  {
    CountingPulse pulse(3);
    CopyPulse::Scope scope(pulse);
    EXPECT_FALSE(files.CopyFileAtomically(source + "\\big.bin", backup + "\\big.bin", "").ok());
    EXPECT_EQ(pulse.moved, 3);
    CountingPulse system(1);
    CopyPulse::Scope inner(system);
    EXPECT_FALSE(file_calls::CopyFileMoving(win::ExtendedPath(backup + "\\big.bin"),
                                            win::ExtendedPath(backup + "\\kept.bin"), true));
  }
  files.FinishCopies();
  EXPECT_TRUE(ReadText(backup + "\\big.bin") == std::string(kBig, 'x'));
  EXPECT_THAT(Names(backup), ElementsAre("big.bin"));
}

}  // namespace
}  // namespace tv
