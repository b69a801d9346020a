#pragma once
// Small helpers shared by the ui dialogs.
#include <windows.h>

#include <vector>

namespace tv::ui {

// Keeps a label's place and gives it the size of its text in its own font.
void SizeLabelToText(HWND dialog, int id);

// Disables every enabled top-level window of this thread, for an application-modal dialog;
// returns them so they can be enabled again.
std::vector<HWND> DisableThreadWindows();
void EnableWindows(const std::vector<HWND>& windows);

}  // namespace tv::ui
