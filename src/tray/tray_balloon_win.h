#pragma once
// The outcome of a pass on a notification-area icon: the tip, a warning balloon when something
// was not backed up, and the log opened by a click on the balloon.
#include <windows.h>
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <string>

#include "backup/pass/pass_report.h"
#include "tray/pass_notice.h"

namespace tv {

// What the balloon's click opens.
void OpenLog();

// Keeps a tray icon's tip on the last pass and shows a balloon for failures not told before.
class TrayOutcome {
 public:
  // title: the program's, heading the tip and the balloons.
  explicit TrayOutcome(std::string title) : title_(std::move(title)) {}
  // The tip for an icon being added (the title alone before the first pass).
  std::wstring Tip() const;
  // icon: cbSize, hWnd and uID of an icon that is shown; a removed icon only keeps the tip.
  void PassFinished(const NOTIFYICONDATAW& icon, const PassReport& report);

 private:
  std::string title_;
  BalloonGate gate_;
  bool seen_ = false;
  PassReport last_;
};

// Quick mode's end: a clean pass returns at once; one that left something out is told by a
// balloon from a short-lived icon of its own (gone after the balloon, a click on it, or a few
// seconds). Returns the process's exit code.
int EndQuickPass(const PassReport& report, const std::string& title);

// How long the Quick mode's icon stays at most.
inline constexpr UINT kQuickNoticeMs = 15000;
// The hidden window behind Quick mode's icon, and the message its icon sends it.
inline constexpr wchar_t kQuickNoticeClass[] = L"TessvaleQuickNotice";
inline constexpr UINT kQuickIconMessage = WM_APP + 0x41;

}  // namespace tv
