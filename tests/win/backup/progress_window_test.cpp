// The progress window's label and yields, on a clock the test moves.
#include <gtest/gtest.h>

#include "backup/backup_ids.h"
#include "backup/backup_window_win.h"
#include "platform/win/text_win.h"
#include "posted_task.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

TEST(ProgressWindow, LabelAndYieldsAtMostEvery50Milliseconds) {
  std::chrono::steady_clock::time_point now{1h};
  win::AppWindows windows;
  PassStop stop;
  BackUp window(windows, stop, [&] { return now; });
  HWND label = GetDlgItem(window.hwnd(), IDC_LABEL1);
  // Counts the posted messages handled: what timers and tray messages need from a pass's yields.
  testing::PostedTask mail;
  struct Step {
    const char* folder;
    std::chrono::milliseconds later;
    const char* shown;  // the label's text after the folder's yield
    int handled;        // posted messages handled by then
  } steps[] = {
      {"C:\\A", 0ms, "C:\\A", 1},      // the first folder shows and yields at once
      {"C:\\A\\1", 10ms, "C:\\A", 1},  // then folders in quick succession neither repaint nor yield
      {"C:\\A\\2", 20ms, "C:\\A", 1},
      {"C:\\A\\3", 20ms, "C:\\A\\3", 4},  // 50 ms on: the current folder, and every message
      {"C:\\B & C", 70ms, "C:\\B & C", 5},
  };
  for (const auto& step : steps) {
    now += step.later;
    mail.Post();
    window.SetLabel(ProgressText(step.folder));
    window.HandlePendingEvents();
    EXPECT_EQ(win::GetText(label), ProgressText(step.shown)) << step.folder;
    EXPECT_EQ(mail.runs, step.handled) << step.folder;
  }
}

}  // namespace
}  // namespace tv
