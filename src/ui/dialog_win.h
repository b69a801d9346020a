#pragma once
// Small helpers shared by the ui dialogs.
#include <windows.h>

#include <vector>

namespace tv::ui {

// Keeps a label's place and gives it the size of its text in its own font.
void SizeLabelToText(HWND dialog, int id);

// Widens an option button to show its whole caption when the font is wider than planned,
// never past maxRight (client pixels); returns how many pixels it grew.
int WidenOptionToText(HWND dialog, int id, int maxRight);
// Moves a control sideways by dx pixels.
void ShiftRight(HWND dialog, int id, int dx);

// Disables every enabled top-level window of this thread, for an application-modal dialog;
// returns them so they can be enabled again.
std::vector<HWND> DisableThreadWindows();
void EnableWindows(const std::vector<HWND>& windows);

}  // namespace tv::ui
