#pragma once
// The outcome of a pass on a notification-area icon: the tip, a warning balloon when something
// was not backed up, and the log opened by a click on the balloon.
#include <windows.h>
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <string>

#include "backup/pass/pass_report.h"
#include "backup/verify/verify_run.h"
#include "tray/pass_notice.h"

namespace tv {

// A balloon on an icon being added or modified, a warning or good news (held back by the shell in
// the user's quiet time).
void AddBalloon(NOTIFYICONDATAW& data, const std::string& title, const std::string& text,
                bool warning = true);

// Quick mode's end: a clean pass returns at once; one that left something out, or after which the
// backup is still overdue (overdueText, empty when it is not or was told today), is told by a
// balloon from a short-lived icon of its own (gone after the balloon, a click on it, or a few
// seconds). Returns the process's exit code.
// A backup drive not connected is named by its stored label (driveLabel).
int EndQuickPass(const PassReport& report, const std::string& title,
                 const std::string& overdueText = {}, const std::string& driveLabel = {});

// The end of /verify: what it found told by the same balloon (nothing when all was good). Returns
// the process's exit code.
int EndVerify(const VerifyReport& report, const std::string& title);

// How long the Quick mode's icon stays at most.
inline constexpr UINT kQuickNoticeMs = 15000;
// The hidden window behind Quick mode's icon, and the message its icon sends it.
inline constexpr wchar_t kQuickNoticeClass[] = L"TessvaleQuickNotice";
inline constexpr UINT kQuickIconMessage = WM_APP + 0x41;

}  // namespace tv
