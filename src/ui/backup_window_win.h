#pragma once
// The progress window shown while the backup runner works.
#include <windows.h>

#include <functional>
#include <string_view>

#include "backup/pass/pass_stop.h"
#include "backup/pass/progress_view.h"
#include "platform/win/dialog_window_win.h"
#include "platform/win/window_win.h"

namespace tv {

// `BackUp`: a framed window without a title bar holding the program icon and one label. It exists
// from construction to destruction, shown without activation so typing elsewhere goes on. The
// backup runner's work runs on a worker thread and posts the folder it enters (the file it
// restores); the label shows it.
class BackUp : public win::DialogWindow<BackUp>, public ProgressView {
 public:
  // stop: requested by the uninstaller's exit message (a Quick pass has no other window to get
  // it); sessionEnding: called when the session ends, returns once the work has stopped.
  BackUp(win::AppWindows& windows, PassStop& stop, std::function<void()> sessionEnding);
  ~BackUp() override;
  BackUp(const BackUp&) = delete;
  BackUp& operator=(const BackUp&) = delete;

  void SetLabel(std::string_view text) override;
  void OfferCancel(std::function<void()> cancel) override;

 private:
  friend class win::DialogWindow<BackUp>;
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Form_Load();
  INT_PTR Label1CtlColor(HDC dc);

  win::AppWindows& windows_;  // counted in while it is open
  PassStop& stop_;
  std::function<void()> sessionEnding_;
  std::function<void()> cancel_;  // empty: no Cancel
  const UINT exitMessage_;        // the uninstaller's request to end
};

}  // namespace tv
