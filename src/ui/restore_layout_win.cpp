// The Restore window's layout: every control measured in the window's own font, at the screen's
// scale.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win/device_context_win.h"
#include "platform/win/window_win.h"
#include "ui/dialog_win.h"
#include "ui/restore_files_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

// The client area planned at 96 pixels per inch, in twips, and the margin and gaps.
constexpr int kWidthTwips = 10800, kHeightTwips = 7200, kMarginTwips = 120;

}  // namespace

void RestoreFiles::Layout() {
  const int margin = win::TwipsToPixelsX(kMarginTwips), gap = margin / 2 + 1;
  const int buttonHeight = win::TwipsToPixelsY(375);
  const int line = ui::TextHeight(Item_(IDC_RESTORE_STATUS));
  // The right column is as wide as its widest caption needs, and no narrower than planned.
  int column = win::TwipsToPixelsX(1800);
  for (int id : {IDC_RESTORE_FINDBUTTON, IDC_RESTORE_UP, IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO,
                 IDC_RESTORE_ASOF, IDC_RESTORE_CANCEL, IDC_RESTORE_CLOSE, IDC_RESTORE_ASOFLABEL})
    column = std::max(column, ui::NeededWidth(Item_(id)));
  column = std::max(column, DatePickerWidth());
  const int width = win::TwipsToPixelsX(kWidthTwips), height = win::TwipsToPixelsY(kHeightTwips);
  const int right = width - margin - column, left = margin, leftWidth = right - gap - left;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  int y = margin;
  int findLabel = ui::NeededWidth(Item_(IDC_RESTORE_FINDLABEL));
  Place(IDC_RESTORE_FINDLABEL, left, y + (buttonHeight - line) / 2, findLabel, line);
  Place(IDC_RESTORE_FIND, left + findLabel + gap, y, leftWidth - findLabel - gap, buttonHeight);
  Place(IDC_RESTORE_FINDBUTTON, right, y, column, buttonHeight);
  y += buttonHeight + gap;
  Place(IDC_RESTORE_PLACE, left, y + (buttonHeight - line) / 2, leftWidth, line);
  Place(IDC_RESTORE_UP, right, y, column, buttonHeight);
  y += buttonHeight + gap;

  // Below: the status, its progress bar and Cancel and Close on the last row.
  const int bottom = height - margin;
  const int lastRow = bottom - buttonHeight;
  Place(IDC_RESTORE_CLOSE, right, lastRow, column, buttonHeight);
  Place(IDC_RESTORE_CANCEL, right - gap - column, lastRow, column, buttonHeight);
  const int statusWidth = right - 2 * gap - column - left;
  Place(IDC_RESTORE_STATUS, left, lastRow - 2 * line - gap, statusWidth + column + gap, 2 * line);
  Place(IDC_RESTORE_PROGRESS, left, lastRow + (buttonHeight - line) / 2, statusWidth, line);

  // The lists share what is left: the files two thirds, the versions one third.
  const int listsBottom = lastRow - 2 * line - 2 * gap;
  const int listsHeight = listsBottom - y - line - gap;
  const int itemsHeight = listsHeight * 2 / 3;
  Place(IDC_RESTORE_ITEMS, left, y, leftWidth, itemsHeight);
  int buttonsY = y;
  for (int id : {IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO}) {
    Place(id, right, buttonsY, column, buttonHeight);
    buttonsY += buttonHeight + gap;
  }
  buttonsY += gap;
  Place(IDC_RESTORE_ASOFLABEL, right, buttonsY, column, line);
  buttonsY += line + gap / 2;
  Place(IDC_RESTORE_WHEN, right, buttonsY, column, buttonHeight);
  buttonsY += buttonHeight + gap / 2;
  Place(IDC_RESTORE_ASOF, right, buttonsY, column, buttonHeight);
  y += itemsHeight + gap;
  Place(IDC_RESTORE_VERSIONSLABEL, left, y, ui::NeededWidth(Item_(IDC_RESTORE_VERSIONSLABEL)),
        line);
  y += line + gap / 2;
  Place(IDC_RESTORE_VERSIONS, left, y, leftWidth, listsBottom - y);
  SetColumns(IDC_RESTORE_ITEMS,
             {L"", L"0000-00-00 00:00:00", L"1023 bytes", L"deleted from source"});
  SetColumns(IDC_RESTORE_VERSIONS, {L"0000-00-00 00:00:00", L"1023 bytes"});
}

// Room for "2026-12-13  09:00:01" and the picker's drop-down button.
int RestoreFiles::DatePickerWidth() {
  win::ControlTextDC dc(Item_(IDC_RESTORE_WHEN));
  return dc.Extent(L"0000-00-00  00:00:00").cx + GetSystemMetrics(SM_CXVSCROLL) +
         win::TwipsToPixelsX(240);
}

void RestoreFiles::Place(int id, int x, int y, int w, int h) {
  MoveWindow(Item_(id), x, y, w, h, TRUE);
}

// The list's columns, each as wide as its widest text in the list's font; a first column
// given as "" takes what the others leave. List boxes count tab stops in dialog units.
void RestoreFiles::SetColumns(int id, std::initializer_list<const wchar_t*> widest) {
  win::ControlTextDC dc(Item_(id));
  const int gap = dc.Extent(L"MM").cx;
  RECT place = ui::PlaceOf(hwnd_, id);
  std::vector<int> widths;
  int fixed = 0;
  for (const wchar_t* text : widest) {
    // An eighth more than the text: list boxes round the stops to their own average width.
    widths.push_back(*text ? dc.Extent(text).cx * 9 / 8 + gap : 0);
    fixed += widths.back();
  }
  if (widths.front() == 0)
    widths.front() =
        std::max<int>(place.right - place.left - fixed - GetSystemMetrics(SM_CXVSCROLL),
                      (place.right - place.left) / 4);
  // Stops count quarters of the font's average character width. Systems measure that
  // average two ways (the text metrics' own, or the alphabet's); the smaller one can only widen
  // a column, never cut a text short.
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.get(), &metrics);
  const int alphabet =
      (dc.Extent(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx / 26 + 1) / 2;
  const int average = std::max<int>(1, std::min<int>(alphabet, metrics.tmAveCharWidth));
  std::vector<INT> stops;
  int x = 0;
  for (size_t i = 0; i + 1 < widths.size(); ++i) {
    x += widths[i];
    stops.push_back(static_cast<INT>((x * 4 + average - 1) / std::max(average, 1)));
  }
  SendDlgItemMessageW(hwnd_, id, LB_SETTABSTOPS, stops.size(),
                      reinterpret_cast<LPARAM>(stops.data()));
}

}  // namespace tv
