#pragma once
// The modal Leave out dialog, opened from the settings dialog.
#include <windows.h>

#include <string>

#include "ui/leave_out_list.h"

namespace tv {

// Shows the dialog over owner. OK gives true with choices changed; Cancel leaves them as they were.
// title: the program's, heading the box that refuses a pattern.
bool ShowLeaveOut(HWND owner, LeaveOutChoices& choices, const std::string& title);

}  // namespace tv
