#pragma once
// Small helpers shared by the ui dialogs.
#include <windows.h>

#include <vector>

namespace tv::ui {

// Keeps a label's place and gives it the size of its text in its own font.
void SizeLabelToText(HWND dialog, int id);

// Width in pixels a control needs to show its whole caption in its own font: the text, plus the
// round or square box of an option or check button, or a push button's border and margins.
int NeededWidth(HWND control);
// Height in pixels of one line of the control's caption in its own font.
int TextHeight(HWND control);
// How many pixels the control's caption lacks (0 when it fits).
int Shortfall(HWND dialog, int id);

// A control's place in the dialog's client area.
RECT PlaceOf(HWND dialog, int id);
// Moves a control by (dx, dy) and grows it by (dw, dh) pixels.
void Adjust(HWND dialog, int id, int dx, int dy, int dw, int dh);
// Makes a control at least as tall as one line of its caption, keeping its middle.
void FitHeightToText(HWND dialog, int id);
// Grows the dialog's client area by (dw, dh) pixels; its frame keeps its size.
void GrowClient(HWND dialog, int dw, int dh);

// Makes a modeless dialog from the template templateId, bound to window through proc, shows it and
// brings it to the front. False when no dialog could be made (window is then the caller's to
// delete); once made, the window object goes with its dialog.
bool OpenModeless(int templateId, DLGPROC proc, void* window);
// Brings an open window to the front, restored when it is minimised.
void BringToFront(HWND window);

// Disables every enabled top-level window of this thread, for an application-modal dialog;
// returns them so they can be enabled again.
std::vector<HWND> DisableThreadWindows();
void EnableWindows(const std::vector<HWND>& windows);

}  // namespace tv::ui
