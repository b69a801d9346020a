#include "ui/dialog_win.h"

#include <algorithm>
#include <string>

namespace tv::ui {

namespace {

SIZE TextSize(HWND control, UINT format) {
  std::wstring text(GetWindowTextLengthW(control) + 1, L'\0');
  text.resize(GetWindowTextW(control, text.data(), static_cast<int>(text.size())));
  HDC dc = GetDC(control);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT size{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &size,
            DT_CALCRECT | DT_SINGLELINE | format);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {size.right, size.bottom};
}

RECT PlaceInDialog(HWND dialog, HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

}  // namespace

void SizeLabelToText(HWND dialog, int id) {
  HWND label = GetDlgItem(dialog, id);
  if (!label) return;
  SIZE size = TextSize(label, DT_NOPREFIX);
  RECT place = PlaceInDialog(dialog, label);
  MoveWindow(label, place.left, place.top, size.cx, size.cy, TRUE);
}

int WidenOptionToText(HWND dialog, int id, int maxRight) {
  HWND option = GetDlgItem(dialog, id);
  if (!option) return 0;
  // The round button, the gap after it and the focus rectangle's margin.
  int needed = GetSystemMetrics(SM_CXMENUCHECK) + 8 + TextSize(option, 0).cx;
  RECT place = PlaceInDialog(dialog, option);
  int width = place.right - place.left;
  int grown = std::min<int>(needed, maxRight - place.left) - width;
  if (grown <= 0) return 0;
  MoveWindow(option, place.left, place.top, width + grown, place.bottom - place.top, TRUE);
  return grown;
}

void ShiftRight(HWND dialog, int id, int dx) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || dx == 0) return;
  RECT place = PlaceInDialog(dialog, control);
  MoveWindow(control, place.left + dx, place.top, place.right - place.left,
             place.bottom - place.top, TRUE);
}

namespace {
BOOL CALLBACK DisableOne(HWND window, LPARAM list) {
  if (IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}
}  // namespace

std::vector<HWND> DisableThreadWindows() {
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
  return disabled;
}

void EnableWindows(const std::vector<HWND>& windows) {
  for (HWND window : windows)
    if (IsWindow(window)) EnableWindow(window, TRUE);
}

}  // namespace tv::ui
