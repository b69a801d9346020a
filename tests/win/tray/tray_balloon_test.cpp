// Quick mode's end under Wine: a clean pass ends at once; one that left something out is told
// from a short-lived icon that goes when its balloon does, and the exit code tells the outcome.
#include <windows.h>

#include <gtest/gtest.h>
#include <vector>

#include "tray/tray_balloon_win.h"

namespace tv {
namespace {

// While the notice waits: note its window, then tell it that its balloon has gone.
HWND g_notice;
void CALLBACK BalloonGone(HWND, UINT, UINT_PTR timer, DWORD) {
  g_notice = FindWindowW(kQuickNoticeClass, nullptr);
  if (!g_notice) return;
  KillTimer(nullptr, timer);
  PostMessageW(g_notice, kQuickIconMessage, 0, NIN_BALLOONTIMEOUT);
}

TEST(EndQuickPass, ACleanPassEndsAtOnceAndAnIncompleteOneIsToldThenEnds) {
  struct Case {
    const char* name;
    std::vector<PassFailure> failures;
    int exitCode;
  } cases[] = {
      {"clean", {}, 0},
      {"a file not copied", {{FailureKind::CopyFailed, "C:\\Docs\\a.txt", 5}}, 1},
      {"backup folder missing", {{FailureKind::BackupFolderMissing, "B:\\bk", 3}}, 2},
  };
  for (const auto& c : cases) {
    PassReport report;
    report.failures = c.failures;
    g_notice = nullptr;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, BalloonGone);
    PostQuitMessage(0);  // as the pass's progress window, the program's last window, leaves it
    EXPECT_EQ(EndQuickPass(report, "Tessvale"), c.exitCode) << c.name;
    KillTimer(nullptr, timer);
    if (c.failures.empty()) {
      EXPECT_EQ(g_notice, nullptr) << c.name << ": nothing shown";
    } else {
      EXPECT_NE(g_notice, nullptr) << c.name << ": the icon's window was there";
      EXPECT_FALSE(IsWindow(g_notice)) << c.name << ": and is gone";
    }
  }
}

// While the notice waits: the shell restarts (its icons gone with it), and the notice's icon is
// asked whether it is there again; then the balloon goes.
std::vector<bool> g_iconBack;
void CALLBACK ShellRestarts(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND notice = FindWindowW(kQuickNoticeClass, nullptr);
  if (!notice) return;
  KillTimer(nullptr, timer);
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof(icon);
  icon.hWnd = notice;
  icon.uID = 1;
  g_iconBack.push_back(Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE);
  Shell_NotifyIconW(NIM_DELETE, &icon);
  g_iconBack.push_back(Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE);
  SendMessageW(notice, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  g_iconBack.push_back(Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE);
  PostMessageW(notice, kQuickIconMessage, 0, NIN_BALLOONTIMEOUT);
}

TEST(EndQuickPass, TheNoticesIconComesBackAfterAShellRestart) {
  PassReport report;
  report.failures = {{FailureKind::CopyFailed, "C:\\Docs\\a.txt", 5}};
  g_iconBack.clear();
  UINT_PTR timer = SetTimer(nullptr, 0, 50, ShellRestarts);
  EXPECT_EQ(EndQuickPass(report, "Tessvale"), 1);
  KillTimer(nullptr, timer);
  // There, gone with the old shell, there again.
  EXPECT_EQ(g_iconBack, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace tv
