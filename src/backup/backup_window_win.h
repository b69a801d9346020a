#pragma once
// The progress window shown for one backup pass, and the hourglass held while a pass runs.
#include <windows.h>

#include <string>
#include <string_view>

#include "backup/backup_walk.h"
#include "backup/pass_stop.h"
#include "backup/progress_throttle.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/window_win.h"

namespace tv {

// `BackUp`: a framed window without a title bar holding the program icon and one label. It exists
// from construction to destruction, shown without activation so typing elsewhere goes on.
// The label names each folder as the pass enters it, but the window is repainted and the queue
// emptied at most every 50 ms: a pass over thousands of small folders would otherwise spend more
// time painting than reading them.
class BackUp : public ProgressSink, public win::DialogWindow<BackUp> {
 public:
  BackUp(win::AppWindows& windows, PassStop& stop,
         ProgressThrottle::Clock clock = &std::chrono::steady_clock::now);
  ~BackUp() override;
  BackUp(const BackUp&) = delete;
  BackUp& operator=(const BackUp&) = delete;

  void SetLabel(std::string_view text) override;
  void HandlePendingEvents() override;
  // Answers from the runner's stop request (the session is ending), which this window also makes.
  bool StopRequested() override;

 private:
  friend class win::DialogWindow<BackUp>;
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Form_Load();
  INT_PTR Label1CtlColor(HDC dc);

  win::AppWindows& windows_;  // counted in while it is open
  PassStop& stop_;
  const UINT exitMessage_;  // the uninstaller's request to end
  ProgressThrottle throttle_;
  std::string label_;  // the text for Label1 at the next repaint
  bool labelChanged_ = false;
};

// The application-wide wait cursor: every window of this thread shows the hourglass for as long as
// the object lives.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  static LRESULT CALLBACK AfterWindowProc(int code, WPARAM wParam, LPARAM lParam);
  HHOOK hook_ = nullptr;
};

}  // namespace tv
