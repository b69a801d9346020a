// The progress window on its own: its label, and the requests to end that reach it.
#include <gtest/gtest.h>

#include "backup/backup_ids.h"
#include "backup/pass/backup_walk.h"
#include "backup/pass/backup_window_win.h"
#include "common/instance_names.h"
#include "platform/win/text_win.h"

namespace tv {
namespace {

TEST(ProgressWindow, ShowsTheLabelItIsGivenAndPassesOnTheEndRequests) {
  win::AppWindows windows;
  PassStop stop;
  int sessionEnds = 0;
  {
    BackUp window(windows, stop, [&] { ++sessionEnds; });
    EXPECT_EQ(windows.Count(), 1);
    HWND label = GetDlgItem(window.hwnd(), IDC_LABEL1);
    for (const char* folder : {"C:\\A", "C:\\B & C"}) {
      window.SetLabel(ProgressText(folder));
      EXPECT_EQ(win::GetText(label), ProgressText(folder));
    }
    // The uninstaller's request asks the work to stop; the session's end waits for it.
    SendMessageW(window.hwnd(), RegisterWindowMessageW(kExitMessage), 0, 0);
    EXPECT_TRUE(stop.Requested());
    SendMessageW(window.hwnd(), WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(sessionEnds, 0);  // the session goes on
    SendMessageW(window.hwnd(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(sessionEnds, 1);
  }
  EXPECT_EQ(windows.Count(), 0);
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace
}  // namespace tv
