/*
 * Sizes dialog controls to fit their captions, opens modeless dialogs, and disables a thread's
 * windows for an application-modal one. NeededWidth adds to the width of the caption as drawn the
 * room taken by a check or option box, or by a button's frame. Shortfall compares that width with
 * the control's place from PlaceOf, and Adjust and GrowClient then apply the difference. All sizes
 * are in pixels of the dialog's client area. Each helper that takes an id does nothing when the
 * dialog has no control with that id.
 */
#include "ui/dialog_win.h"

#include <algorithm>
#include <string>

#include "platform/win/device_context_win.h"
#include "platform/win/window_win.h"

namespace tv::ui {

namespace {

bool IsClass(HWND control, const wchar_t* name) {
  wchar_t cls[32] = {};
  GetClassNameW(control, cls, 32);
  return lstrcmpiW(cls, name) == 0;
}

std::wstring TextOf(HWND control) {
  // GetWindowTextLengthW can report more than GetWindowTextW copies, so the string is cut to the
  // copied count. The +1 leaves room for the terminator.
  std::wstring text(GetWindowTextLengthW(control) + 1, L'\0');
  text.resize(GetWindowTextW(control, text.data(), static_cast<int>(text.size())));
  return text;
}

// The caption as drawn: "&" marks the access key and "&&" shows one ampersand.
std::wstring Displayed(HWND control) {
  std::wstring text = TextOf(control);
  if (IsClass(control, L"Static") && (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX))
    return text;
  std::wstring shown;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipping an ampersand keeps the character after it. "&&" gives one "&" and "&Pause" gives
    // "Pause". An ampersand at the very end stays.
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

SIZE TextSize(HWND control, const std::wstring& text) {
  win::ControlTextDC dc(control);
  SIZE size = dc.Extent(text);
  // An empty text gets the font's line height, which is how TextHeight measures one line.
  if (text.empty()) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    size.cy = metrics.tmHeight;
  }
  return size;
}

// Scales a size meant for 96 DPI to the screen's: 8 at 144 DPI becomes 8 × 144 / 96 = 12.
int Scaled(int pixelsAt96) { return MulDiv(pixelsAt96, win::ScreenDpiX(), 96); }

}  // namespace

int NeededWidth(HWND control) {
  int text = TextSize(control, Displayed(control)).cx;
  if (!IsClass(control, L"Button")) return text;
  switch (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      // The box, the gap after it and the focus rectangle's margin.
      return GetSystemMetrics(SM_CXMENUCHECK) + Scaled(8) + text;
    default:
      // A push button's borders and margins; a group box's caption indent and frame.
      return text + Scaled(16);
  }
}

int TextHeight(HWND control) { return TextSize(control, L"").cy; }

RECT PlaceOf(HWND dialog, int id) {
  RECT place{0, 0, 0, 0};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return place;
  GetWindowRect(control, &place);
  // Maps both corners from screen coordinates into the dialog's client area.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

int Shortfall(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return 0;
  RECT place = PlaceOf(dialog, id);
  // A caption that needs 90 pixels in a 75-pixel button gives 15. In a 100-pixel button it gives
  // 0.
  return std::max<int>(0, NeededWidth(control) - (place.right - place.left));
}

void Adjust(HWND dialog, int id, int dx, int dy, int dw, int dh) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || (dx == 0 && dy == 0 && dw == 0 && dh == 0)) return;
  RECT place = PlaceOf(dialog, id);
  MoveWindow(control, place.left + dx, place.top + dy, place.right - place.left + dw,
             place.bottom - place.top + dh, TRUE);
}

void SizeLabelToText(HWND dialog, int id) {
  HWND label = GetDlgItem(dialog, id);
  if (!label) return;
  SIZE size = TextSize(label, Displayed(label));
  RECT place = PlaceOf(dialog, id);
  MoveWindow(label, place.left, place.top, size.cx, size.cy, TRUE);
}

void FitHeightToText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  RECT place = PlaceOf(dialog, id);
  // An edit box also needs its edge at top and bottom, plus two pixels.
  int border = IsClass(control, L"Edit") ? 2 * GetSystemMetrics(SM_CYEDGE) + 2 : 0;
  int lacking = TextHeight(control) + border - (place.bottom - place.top);
  // Half the lack goes above, so the middle stays. A 13-pixel control lacking 7 moves up 3 (-7/2
  // truncates) and grows to 20.
  if (lacking > 0) Adjust(dialog, id, 0, -lacking / 2, 0, lacking);
}

void GrowClient(HWND dialog, int dw, int dh) {
  if (dw == 0 && dh == 0) return;
  RECT outer;
  GetWindowRect(dialog, &outer);
  // The outer size grows by the same amount as the client, since the frame keeps its size.
  // SWP_NOMOVE keeps the top-left corner in place.
  SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left + dw, outer.bottom - outer.top + dh,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
BOOL CALLBACK DisableOne(HWND window, LPARAM list) {
  // Only windows enabled now are listed, so EnableWindows later re-enables just those and leaves
  // windows that were already disabled as they were.
  if (IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}
}  // namespace

bool OpenModeless(int templateId, DLGPROC proc, void* window) {
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), nullptr,
                                   proc, reinterpret_cast<LPARAM>(window));
  if (!dialog) return false;
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  return true;
}

void BringToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

std::vector<HWND> DisableThreadWindows() {
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
  return disabled;
}

void EnableWindows(const std::vector<HWND>& windows) {
  // A window destroyed in the meantime fails IsWindow and is skipped.
  for (HWND window : windows)
    if (IsWindow(window)) EnableWindow(window, TRUE);
}

}  // namespace tv::ui
