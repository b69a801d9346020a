// The Restore window's layout: every control measured in the window's own font, at the screen's
// scale.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/win/device_context_win.h"
#include "platform/win/registry_value_win.h"
#include "platform/win/window_win.h"
#include "ui/dialog_win.h"
#include "ui/restore_files_win.h"
#include "ui/ui_ids.h"
#include "ui/window_place.h"

namespace tv {

namespace {

// The client area planned at 96 pixels per inch, in twips, and the margin and gaps; the window
// may be made smaller down to the least size.
constexpr int kWidthTwips = 10800, kHeightTwips = 7200, kMarginTwips = 120;
constexpr int kLeastWidthTwips = 7800, kLeastHeightTwips = 5400;

// Where the window was left, beside the settings.
const wchar_t* const kPlaceKey = L"Software\\Marrowick\\Tessvale\\Restore";
constexpr std::string_view kPlaceValue = "WindowPlace";
// The column widths the user dragged, beside it.
constexpr std::string_view kWidthsValue = "ColumnWidths";

// The frame around a client area of width x height.
SIZE FrameSize(HWND window, int width, int height) {
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

PlaceRect WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
    work = monitor.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

}  // namespace

// The planned size (or as wide as the captions need), where the user left the window, always
// whole on the screen.
void RestoreFiles::PlaceWindow() {
  SIZE planned = FrameSize(hwnd_, std::max(win::TwipsToPixelsX(kWidthTwips), LeastClientWidth()),
                           win::TwipsToPixelsY(kHeightTwips));
  SIZE least = LeastSize();
  std::optional<SavedPlace> saved;
  if (auto text = win::GetStringValue(HKEY_CURRENT_USER, kPlaceKey, kPlaceValue))
    saved = ParsePlace(*text);
  PlaceRect place = OpeningPlace(saved, {0, 0, planned.cx, planned.cy}, least.cx, least.cy,
                                 WorkAreaOf(hwnd_), win::ScreenDpiX());
  // Column widths the user dragged; without them, each column fits its text.
  if (auto text = win::GetStringValue(HKEY_CURRENT_USER, kPlaceKey, kWidthsValue))
    if (std::optional<SavedWidths> widths = ParseWidths(*text))
      draggedWidths_ = ScaledWidths(*widths, win::ScreenDpiX(), win::TwipsToPixelsX(240));
  SetWindowPos(hwnd_, nullptr, place.left, place.top, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void RestoreFiles::RememberPlace() {
  NoteDraggedWidths();
  if (!draggedWidths_.empty())
    win::SetStringValue(HKEY_CURRENT_USER, kPlaceKey, kWidthsValue,
                        WidthsText({draggedWidths_, win::ScreenDpiX()}));
  RECT rect;
  if (IsIconic(hwnd_) || IsZoomed(hwnd_) || !GetWindowRect(hwnd_, &rect)) return;
  SavedPlace place{{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top},
                   win::ScreenDpiX()};
  win::SetStringValue(HKEY_CURRENT_USER, kPlaceKey, kPlaceValue, PlaceText(place));
}

// The least frame: the planned least, wide enough for the right column and some list, and never
// larger than the screen's work area.
SIZE RestoreFiles::LeastSize() {
  SIZE least = FrameSize(hwnd_, std::max(win::TwipsToPixelsX(kLeastWidthTwips), LeastClientWidth()),
                         win::TwipsToPixelsY(kLeastHeightTwips));
  PlaceRect work = WorkAreaOf(hwnd_);
  return {std::min<LONG>(least.cx, work.width), std::min<LONG>(least.cy, work.height)};
}

int RestoreFiles::LeastClientWidth() {
  const int margin = win::TwipsToPixelsX(kMarginTwips);
  return 2 * margin + RightColumnWidth() + win::TwipsToPixelsX(4000);
}

// The right column is as wide as its widest caption needs, and no narrower than planned.
int RestoreFiles::RightColumnWidth() {
  int column = win::TwipsToPixelsX(1800);
  for (int id : {IDC_RESTORE_FINDBUTTON, IDC_RESTORE_UP, IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO,
                 IDC_RESTORE_ASOF, IDC_RESTORE_CANCEL, IDC_RESTORE_CLOSE, IDC_RESTORE_ASOFLABEL,
                 IDC_RESTORE_RETRY, IDC_RESTORE_OPEN})
    column = std::max(column, ui::NeededWidth(Item_(id)));
  for (int id : {IDC_RESTORE_PREVIOUS, IDC_RESTORE_NEXT})
    column = std::max(column, 2 * ui::NeededWidth(Item_(id)) + win::TwipsToPixelsX(60));
  return std::max(column, DatePickerWidth());
}

// Every control placed in the client area as it is now: the lists take what the rest leaves.
void RestoreFiles::Layout() {
  const int margin = win::TwipsToPixelsX(kMarginTwips), gap = margin / 2 + 1;
  const int buttonHeight = win::TwipsToPixelsY(375);
  const int line = ui::TextHeight(Item_(IDC_RESTORE_STATUS));
  const int column = RightColumnWidth();
  RECT client;
  GetClientRect(hwnd_, &client);
  const int width = client.right, height = client.bottom;
  const int right = width - margin - column, left = margin, leftWidth = right - gap - left;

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
  // Try again, shown when the backup folder could not be read, takes the progress bar's end.
  Place(IDC_RESTORE_RETRY, right - 2 * (gap + column), lastRow, column, buttonHeight);
  const int statusWidth = right - 3 * gap - 2 * column - left;
  Place(IDC_RESTORE_STATUS, left, lastRow - 2 * line - gap, statusWidth + 2 * (column + gap),
        2 * line);
  Place(IDC_RESTORE_PROGRESS, left, lastRow + (buttonHeight - line) / 2, statusWidth, line);

  // The lists share what is left: the files two thirds, the versions one third.
  const int listsBottom = lastRow - 2 * line - 2 * gap;
  const int listsHeight = listsBottom - y - line - gap;
  const int itemsHeight = listsHeight * 2 / 3;
  Place(IDC_RESTORE_ITEMS, left, y, leftWidth, itemsHeight);
  int buttonsY = y;
  for (int id : {IDC_RESTORE_RESTORE, IDC_RESTORE_RESTORETO, IDC_RESTORE_OPEN}) {
    Place(id, right, buttonsY, column, buttonHeight);
    buttonsY += buttonHeight + gap;
  }
  buttonsY += gap;
  Place(IDC_RESTORE_ASOFLABEL, right, buttonsY, column, line);
  buttonsY += line + gap / 2;
  Place(IDC_RESTORE_TIMES, right, buttonsY, column, buttonHeight * 8);
  buttonsY += buttonHeight + gap / 2;
  const int half = (column - gap) / 2;
  Place(IDC_RESTORE_PREVIOUS, right, buttonsY, half, buttonHeight);
  Place(IDC_RESTORE_NEXT, right + column - half, buttonsY, half, buttonHeight);
  buttonsY += buttonHeight + gap / 2;
  Place(IDC_RESTORE_WHEN, right, buttonsY, column, buttonHeight);
  buttonsY += buttonHeight + gap / 2;
  Place(IDC_RESTORE_ASOF, right, buttonsY, column, buttonHeight);
  y += itemsHeight + gap;
  Place(IDC_RESTORE_VERSIONSLABEL, left, y, ui::NeededWidth(Item_(IDC_RESTORE_VERSIONSLABEL)),
        line);
  y += line + gap / 2;
  Place(IDC_RESTORE_VERSIONS, left, y, leftWidth, listsBottom - y);
  SizeListColumns();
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

}  // namespace tv
