#pragma once
// The modal Verify backup dialog, opened from the folder list's File menu.
#include <windows.h>

namespace tv {

// Shows the dialog over owner. Start gives true, with compareContents as checked; Cancel false.
bool ShowVerifyDialog(HWND owner, bool& compareContents);

}  // namespace tv
