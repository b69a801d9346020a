#pragma once
// Small helpers shared by the program's windows.
#include <windows.h>

#include <span>

#include "platform/win/handles_win.h"

namespace tv::win {

// Pixels per inch of the screen, and twips (1/1440 inch) converted at that density.
int ScreenDpiX();
int ScreenDpiY();
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);

// Place of one control in twips, from the top-left corner of the dialog's client area
// (controls drawn inside a group box add the box's own place).
struct TwipsRect {
  int id;
  int left, top, width, height;
};
// Moves and sizes the dialog's controls to their twips places and gives the dialog the
// client size in twips; rc templates only hold dialog units, which depend on the font.
void LayoutInTwips(HWND dialog, int clientWidthTwips, int clientHeightTwips,
                   std::span<const TwipsRect> controls);

// A hidden pop-up window that owns others: an owned window stays out of the taskbar.
UniqueWindow HiddenOwnerWindow();

// The event loop; returns the WM_QUIT code.
int RunMessageLoop();

// The program icon at the system's large or small size (shared, not to be destroyed).
HICON ProgramIcon(bool large = true);

// The program icon at the notification area's size for the screen's scale, drawn from the icon's
// own image of that size (not a stretched 16 x 16). Kept by whoever shows it, and loaded again
// when the scale has changed.
class TrayIconImage {
 public:
  HICON Get();

 private:
  UniqueIcon icon_;
  int loadedSize_ = 0;
};

// The program's top-level windows count themselves in and out here; when the last one goes, the
// event loop ends and so does the process. The application owns one and hands it to its windows.
class AppWindows {
 public:
  AppWindows() = default;
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  void Opened() { ++count_; }
  void Closed();
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

}  // namespace tv::win
