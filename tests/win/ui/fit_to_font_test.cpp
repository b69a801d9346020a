// The settings dialog, its Leave out dialog, the folder list window, the Restore window and the
// Backup history window show their whole captions whatever the font and the scale: each case runs
// the real windows in a child process started after the dialog font ("MS Shell Dlg") was mapped to
// another face and the screen's pixels per inch were set.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "backup/pass/backup_runner_win.h"
#include "platform/win/window_win.h"
#include "settings/memory_store.h"
#include "settings/settings.h"
#include "settings/settings_service.h"
#include "ui/folder_list.h"
#include "ui/folder_list_window.h"
#include "ui/history_rows.h"
#include "ui/history_window.h"
#include "ui/restore_window.h"
#include "ui/settings_dialog_win.h"
#include "ui/ui_ids.h"

namespace tv {
namespace {

// Only the child's environment holds this variable, so its presence tells each test which side it
// runs on: the child runs CaptionsFit and the parent runs the FitToFont cases.
constexpr wchar_t kChildVariable[] = L"TV_FIT_CHILD";
// Each value under this key maps a face name to another face, and RunChild points the dialog font
// names here at the case's face.
constexpr wchar_t kSubstitutes[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";

// Converts text to UTF-8 for printing and for matching against the child's output; the first call
// counts bytes including the null, so the string holds one fewer.
std::string Utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
  return s;
}

// Returns the caption as drawn: an ampersand marks the underlined mnemonic rather than showing as
// text, so it is dropped before measuring. Captions longer than 255 characters are cut to that
// length.
std::wstring TextOf(HWND control) {
  wchar_t text[256] = {};
  GetWindowTextW(control, text, 256);
  std::wstring shown;
  for (const wchar_t* c = text; *c; ++c)
    if (*c != L'&') shown += *c;  // no caption here shows a literal ampersand
  return shown;
}

// Gets the caption's width and height in pixels in the control's own font, by selecting that font
// into a borrowed DC and putting the old font back before the DC is released.
SIZE Extent(HWND control) {
  std::wstring text = TextOf(control);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(control, WM_GETFONT, 0, 0));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

// Gets the control's rectangle in the dialog's client coordinates: GetWindowRect gives screen
// coordinates, and MapWindowPoints with no source window converts both corners, read as two
// POINTs.
RECT Place(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
  return r;
}

// Edges may coincide, so a control flush with the client edge still counts as inside.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// IntersectRect treats right and bottom as exclusive, so two controls that only share an edge do
// not overlap.
bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b);
}

// What the child found, one line per fault; empty when everything fits.
std::vector<std::string> g_faults;
// Holds the family name of the settings dialog's font, set by CheckSettings and printed for the
// parent; if that check never runs it stays empty and the parent's expected face line cannot
// match.
std::wstring g_face;

void Fault(const std::string& what) { g_faults.push_back(what); }

// Records a fault when the caption plus extra is wider than the control, or the text is taller.
// extra covers what the control draws besides text: the check box for check and radio boxes, or 4
// px of border for push buttons. For example, a 60 px caption with a 13 px box needs 73 px, so a
// control 70 px wide records "needs 73 px, has 70".
void CheckFits(HWND dialog, int id, int extra, const char* name) {
  RECT r = Place(dialog, id);
  SIZE text = Extent(GetDlgItem(dialog, id));
  if (text.cx + extra > r.right - r.left)
    Fault(std::string(name) + ": caption needs " + std::to_string(text.cx + extra) + " px, has " +
          std::to_string(r.right - r.left));
  if (text.cy > r.bottom - r.top)
    Fault(std::string(name) + ": caption is " + std::to_string(text.cy) + " px high, has " +
          std::to_string(r.bottom - r.top));
}

// A wrapped text shows all its lines in the control's width and height.
void CheckWrappedFits(HWND dialog, int id, const std::wstring& text, const char* name) {
  HWND control = GetDlgItem(dialog, id);
  RECT place = Place(dialog, id);
  // The width is fixed to the control's own; DT_CALCRECT draws nothing and sets bottom to the
  // height the wrapped lines take.
  RECT needed{0, 0, place.right - place.left, 0};
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(control, WM_GETFONT, 0, 0));
  DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (needed.bottom > place.bottom - place.top) Fault(std::string(name) + " is cut");
}

// Does the reverse of Utf8; the count includes the null, so the string is shrunk by one after
// conversion.
std::wstring Wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
  wide.resize(n - 1);
  return wide;
}

// Records the face actually in use, then checks the settings dialog's captions, its containment
// and the overlaps between neighbouring controls.
void CheckSettings(HWND dialog) {
  // The face the font mapper chose, not the name asked for.
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(dialog, WM_GETFONT, 0, 0));
  // Called with no buffer, GetOutlineTextMetricsW returns the bytes it needs; it returns 0 for a
  // font without outlines, which leaves the placeholder name.
  std::vector<BYTE> metrics(GetOutlineTextMetricsW(dc, 0, nullptr));
  const wchar_t* face = L"(no outline font)";
  // otmpFamilyName is an offset from the start of the buffer, not a pointer, so it is added to the
  // buffer's address.
  if (!metrics.empty() &&
      GetOutlineTextMetricsW(dc, (UINT)metrics.size(), (OUTLINETEXTMETRICW*)metrics.data()))
    face = (const wchar_t*)(metrics.data() +
                            (size_t)((OUTLINETEXTMETRICW*)metrics.data())->otmpFamilyName);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  g_face = face;

  RECT client;
  GetClientRect(dialog, &client);
  // This is the check box glyph's width, added to each check box and radio caption.
  int box = GetSystemMetrics(SM_CXMENUCHECK);
  CheckFits(dialog, IDC_SETTINGS_OPTION1_1, box, "Quick option");
  CheckFits(dialog, IDC_SETTINGS_OPTION1_2, box, "Schedule option");
  CheckFits(dialog, IDC_SETTINGS_OPTION1_3, box, "Immediately option");
  CheckFits(dialog, IDC_SETTINGS_LABEL3, 0, "minute(s) label");
  CheckFits(dialog, IDC_SETTINGS_COMMAND1, 4, "OK");
  CheckFits(dialog, IDC_SETTINGS_COMMAND2, 4, "Cancel");
  CheckFits(dialog, IDC_SETTINGS_FRAME1, 0, "frame");
  CheckFits(dialog, IDC_SETTINGS_LABEL4, 0, "versions label");
  CheckFits(dialog, IDC_SETTINGS_COMMAND4, 4, "Leave out");
  CheckFits(dialog, IDC_SETTINGS_CHECK1, box, "rolling check box");
  // The rolling check box must stay clear of the controls laid out near it; each overlap is
  // reported by the other control's id.
  for (int other :
       {IDC_SETTINGS_LABEL5, IDC_SETTINGS_TEXT3, IDC_SETTINGS_LABEL6, IDC_SETTINGS_MODEWORDS})
    if (Overlap(Place(dialog, IDC_SETTINGS_CHECK1), Place(dialog, other)))
      Fault("the rolling check box overlaps " + std::to_string(other));
  // Each mode's words, with the longest period, fit where they are shown.
  for (BackupMode mode : {BackupMode::Quick, BackupMode::Schedule, BackupMode::Immediately})
    CheckWrappedFits(dialog, IDC_SETTINGS_MODEWORDS, Wide(ModeWhenText(mode, 999)), "mode words");
  // The mode words must not run into the frame, the versions choice or the Leave out button.
  for (int other : {IDC_SETTINGS_FRAME1, IDC_SETTINGS_COMBO1, IDC_SETTINGS_COMMAND4})
    if (Overlap(Place(dialog, IDC_SETTINGS_MODEWORDS), Place(dialog, other)))
      Fault("the mode words overlap " + std::to_string(other));
  if (Overlap(Place(dialog, IDC_SETTINGS_LABEL4), Place(dialog, IDC_SETTINGS_COMBO1)))
    Fault("the versions choice covers its label");
  RECT versions = Place(dialog, IDC_SETTINGS_COMBO1);
  for (int other : {IDC_SETTINGS_FRAME1, IDC_SETTINGS_COMMAND4})
    if (Overlap(versions, Place(dialog, other)))
      Fault("the versions choice overlaps " + std::to_string(other));

  // The three mode options, the period box and its label all belong inside the frame.
  RECT frame = Place(dialog, IDC_SETTINGS_FRAME1);
  for (int id : {IDC_SETTINGS_OPTION1_1, IDC_SETTINGS_OPTION1_2, IDC_SETTINGS_OPTION1_3,
                 IDC_SETTINGS_TEXT2, IDC_SETTINGS_LABEL3})
    if (!Inside(Place(dialog, id), frame))
      Fault("control " + std::to_string(id) + " leaves the frame");
  // The period box and its label follow the Schedule caption on its line.
  RECT schedule = Place(dialog, IDC_SETTINGS_OPTION1_2);
  // The period box must start where the Schedule caption ends, which is the option's left edge
  // plus the box plus the caption's width. With the option at 20, a 13 px box and a 60 px caption,
  // the period box must start at 93 or later.
  if (Place(dialog, IDC_SETTINGS_TEXT2).left <
      schedule.left + box + Extent(GetDlgItem(dialog, IDC_SETTINGS_OPTION1_2)).cx)
    Fault("the period box covers the Schedule caption");
  if (Overlap(Place(dialog, IDC_SETTINGS_TEXT2), Place(dialog, IDC_SETTINGS_LABEL3)))
    Fault("the period box covers its label");
  // Every top-level control must lie wholly in the client area, at each scale and with each face.
  for (int id :
       {IDC_SETTINGS_LABEL1, IDC_SETTINGS_TEXT1, IDC_SETTINGS_COMMAND3, IDC_SETTINGS_COMMAND1,
        IDC_SETTINGS_COMMAND2, IDC_SETTINGS_FRAME1, IDC_SETTINGS_LABEL4, IDC_SETTINGS_COMMAND4,
        IDC_SETTINGS_MODEWORDS, IDC_SETTINGS_CHECK1})
    if (!Inside(Place(dialog, id), client))
      Fault("control " + std::to_string(id) + " leaves the dialog");
  // The OK, Cancel and Leave out buttons must not sit on the text box, its button or the frame.
  for (int button : {IDC_SETTINGS_COMMAND1, IDC_SETTINGS_COMMAND2, IDC_SETTINGS_COMMAND4})
    for (int other : {IDC_SETTINGS_TEXT1, IDC_SETTINGS_COMMAND3, IDC_SETTINGS_FRAME1})
      if (Overlap(Place(dialog, button), Place(dialog, other)))
        Fault("button " + std::to_string(button) + " overlaps " + std::to_string(other));
}

// Checks the Leave out dialog the same way: the captions fit, every control stays in the client
// area, no two controls overlap, and the help text is not cut.
void CheckLeaveOut(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  int box = GetSystemMetrics(SM_CXMENUCHECK);
  const std::pair<int, const char*> buttons[] = {{IDC_LEAVEOUT_ADD, "Add"},
                                                 {IDC_LEAVEOUT_REMOVE, "Remove"},
                                                 {IDC_LEAVEOUT_DEFAULTS, "Restore defaults"},
                                                 {IDOK, "OK"},
                                                 {IDCANCEL, "Cancel"}};
  for (auto [id, name] : buttons) CheckFits(dialog, id, 4, name);
  CheckFits(dialog, IDC_LEAVEOUT_SYSTEM, box, "system switch");
  CheckFits(dialog, IDC_LEAVEOUT_HIDDEN, box, "hidden switch");
  CheckFits(dialog, IDC_LEAVEOUT_LABEL1, 0, "list label");
  const int all[] = {IDC_LEAVEOUT_LABEL1,
                     IDC_LEAVEOUT_LIST,
                     IDC_LEAVEOUT_PATTERN,
                     IDC_LEAVEOUT_ADD,
                     IDC_LEAVEOUT_REMOVE,
                     IDC_LEAVEOUT_DEFAULTS,
                     IDC_LEAVEOUT_HELP,
                     IDC_LEAVEOUT_SYSTEM,
                     IDC_LEAVEOUT_HIDDEN,
                     IDOK,
                     IDCANCEL};
  // Each pair is tested once: other > id skips a control against itself and any pair already seen
  // from the other side.
  for (int id : all) {
    if (!Inside(Place(dialog, id), client))
      Fault("leave out control " + std::to_string(id) + " leaves the dialog");
    for (int other : all)
      if (other > id && Overlap(Place(dialog, id), Place(dialog, other)))
        Fault("leave out control " + std::to_string(id) + " overlaps " + std::to_string(other));
  }
  // The help text shows all its lines.
  HWND help = GetDlgItem(dialog, IDC_LEAVEOUT_HELP);
  RECT place = Place(dialog, IDC_LEAVEOUT_HELP);
  RECT needed{0, 0, place.right - place.left, 0};
  // At most 511 characters of the help text are measured, and DT_NOPREFIX counts any ampersand as
  // text.
  wchar_t text[512] = {};
  GetWindowTextW(help, text, 512);
  HDC dc = GetDC(help);
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(help, WM_GETFONT, 0, 0));
  DrawTextW(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(help, dc);
  if (needed.bottom > place.bottom - place.top) Fault("the help text is cut");
}

// Checks the folder list window: the buttons fit and stay off the list, and the status line is
// present, uncut, inside the window and clear of the list and the buttons.
void CheckFolderList(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const std::pair<int, const char*> buttons[] = {
      {IDC_MAIN_COMMAND1, "Add"},   {IDC_MAIN_COMMAND2, "Remove"},
      {IDC_MAIN_COMMAND3, "Close"}, {IDC_MAIN_COMMAND4, "Settings"},
      {IDC_MAIN_COMMAND5, "About"}, {IDC_MAIN_BACKUPNOW, "Back up now"}};
  for (auto [id, name] : buttons) {
    CheckFits(window, id, 4, name);
    if (!Inside(Place(window, id), client)) Fault(std::string(name) + " leaves the window");
    if (Overlap(Place(window, id), Place(window, IDC_MAIN_LIST1)))
      Fault(std::string(name) + " covers the list");
  }
  CheckFits(window, IDC_MAIN_LABEL1, 0, "Folders to backup label");
  // The status line, below the list and the buttons, shows all of what it tells.
  wchar_t status[512] = {};
  // The buffer takes at most 511 characters of the status.
  GetDlgItemTextW(window, IDC_MAIN_STATUS, status, 512);
  if (!*status) Fault("the status line is empty");
  CheckWrappedFits(window, IDC_MAIN_STATUS, status, "status line");
  if (!Inside(Place(window, IDC_MAIN_STATUS), client)) Fault("the status line leaves the window");
  for (auto [id, name] : buttons)
    if (Overlap(Place(window, IDC_MAIN_STATUS), Place(window, id)))
      Fault(std::string("the status line covers ") + name);
  if (Overlap(Place(window, IDC_MAIN_STATUS), Place(window, IDC_MAIN_LIST1)))
    Fault("the status line covers the list");
}

// Checks the Restore window: each button's caption fits, and each button stays inside and clear of
// the search box, the lists, the status and the progress bar, each of which must also stay inside.
void CheckRestore(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const std::pair<int, const char*> buttons[] = {
      {IDC_RESTORE_FINDBUTTON, "Find"},     {IDC_RESTORE_UP, "Up"},
      {IDC_RESTORE_RESTORE, "Restore"},     {IDC_RESTORE_RESTORETO, "Restore to"},
      {IDC_RESTORE_ASOF, "Restore folder"}, {IDC_RESTORE_CANCEL, "Cancel"},
      {IDC_RESTORE_CLOSE, "Close"}};
  const int lists[] = {IDC_RESTORE_FIND,  IDC_RESTORE_ITEMS,  IDC_RESTORE_VERSIONS,
                       IDC_RESTORE_PLACE, IDC_RESTORE_STATUS, IDC_RESTORE_PROGRESS};
  for (auto [id, name] : buttons) {
    CheckFits(window, id, 4, name);
    if (!Inside(Place(window, id), client)) Fault(std::string(name) + " leaves the window");
    for (int list : lists)
      if (Overlap(Place(window, id), Place(window, list)))
        Fault(std::string(name) + " covers control " + std::to_string(list));
  }
  CheckFits(window, IDC_RESTORE_FINDLABEL, 0, "Find files named label");
  CheckFits(window, IDC_RESTORE_VERSIONSLABEL, 0, "Versions label");
  CheckFits(window, IDC_RESTORE_ASOFLABEL, 0, "Folder as it was at label");
  // Only the search box is checked against its label; the other labels are checked for width
  // alone.
  if (Overlap(Place(window, IDC_RESTORE_FINDLABEL), Place(window, IDC_RESTORE_FIND)))
    Fault("the search box covers its label");
  for (int id : lists)
    if (!Inside(Place(window, id), client))
      Fault("control " + std::to_string(id) + " leaves the window");
}

// Checks the Backup history window: its captions, containment and overlaps, the height of the
// state label, and the widths of the list's columns.
void CheckHistory(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const std::pair<int, const char*> buttons[] = {{IDC_HISTORY_OPENLOG, "Open log"},
                                                 {IDC_HISTORY_CLOSE, "Close"}};
  for (auto [id, name] : buttons) CheckFits(window, id, 4, name);
  CheckFits(window, IDC_HISTORY_LISTLABEL, 0, "Passes and restores label");
  CheckFits(window, IDC_HISTORY_DETAILSLABEL, 0, "Details label");
  const int all[] = {IDC_HISTORY_STATE,        IDC_HISTORY_LISTLABEL, IDC_HISTORY_LIST,
                     IDC_HISTORY_DETAILSLABEL, IDC_HISTORY_DETAILS,   IDC_HISTORY_OPENLOG,
                     IDC_HISTORY_CLOSE};
  for (int id : all) {
    if (!Inside(Place(window, id), client))
      Fault("history control " + std::to_string(id) + " leaves the window");
    // Unlike the Leave out check, every ordered pair is tested, so one overlap is reported twice,
    // once from each control.
    for (int other : all)
      if (other != id && Overlap(Place(window, id), Place(window, other)))
        Fault("history control " + std::to_string(id) + " overlaps " + std::to_string(other));
  }
  // Two lines of the state fit in its label.
  if (Extent(GetDlgItem(window, IDC_HISTORY_LISTLABEL)).cy * 2 >
      Place(window, IDC_HISTORY_STATE).bottom - Place(window, IDC_HISTORY_STATE).top)
    Fault("the state line has no room for its second line");
  // Every heading, and the longest outcome, fits its column; no column runs past the list.
  HWND list = GetDlgItem(window, IDC_HISTORY_LIST);
  // The column widths are summed and compared with the list's inner width after the loop.
  int total = 0;
  for (size_t i = 0; i < kHistoryColumns; ++i) {
    std::wstring heading;
    // Headings are narrow strings, and each byte is widened on its own, which holds only for ASCII
    // headings.
    for (const char* c = kHistoryHeadings[i]; *c; ++c) heading += static_cast<wchar_t>(*c);
    int width = (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0);
    // LVM_GETSTRINGWIDTHW measures in the list's own font, so the measurement follows the face and
    // scale under test.
    int needed = (int)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)heading.c_str());
    // The Outcome column must hold the longest outcome text as well as its heading.
    if (i == static_cast<size_t>(HistoryColumn::Outcome))
      needed = std::max<int>(needed, (int)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                       (LPARAM)L"Restore: not all restored"));
    // 8 px are left for the column's padding, so a 70 px heading needs a column of 78.
    if (needed + 8 > width)
      Fault(std::string("column ") + kHistoryHeadings[i] + " needs " + std::to_string(needed + 8) +
            " px, has " + std::to_string(width));
    total += width;
  }
  RECT inside;
  GetClientRect(list, &inside);
  // Client coordinates start at 0, so right is the list's inner width.
  if (total > inside.right) Fault("the history's columns run past the list");
}

// Fires from the message loop of the modal Leave out dialog and returns until that dialog exists.
// Once it is found, the dialog is checked and both dialogs are cancelled, the Leave out dialog
// first, so that ShowSettings can return.
VOID CALLBACK InspectLeaveOut(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", L"Leave out");
  if (!dialog) return;
  KillTimer(nullptr, timer);
  CheckLeaveOut(dialog);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  PostMessageW(FindWindowW(L"#32770", L"Tessvale settings"), WM_COMMAND, IDCANCEL, 0);
}

// Fires every 20 ms until the settings dialog appears, then stops its own timer, checks the
// dialog, arms InspectLeaveOut and clicks Leave out. The click is posted, so the Leave out dialog
// opens only after this callback returns.
VOID CALLBACK InspectSettings(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", L"Tessvale settings");
  if (!dialog) return;
  KillTimer(nullptr, timer);
  CheckSettings(dialog);
  // The timer is armed before the click because the Leave out dialog is modal, and only the timer
  // can reach it.
  SetTimer(nullptr, 0, 20, InspectLeaveOut);
  PostMessageW(GetDlgItem(dialog, IDC_SETTINGS_COMMAND4), BM_CLICK, 0, 0);
}

// Runs in the child: the real windows, measured.
TEST(FitToFontChild, CaptionsFit) {
  // Without the variable this test is skipped, because it runs only as the child.
  if (!_wgetenv(kChildVariable)) GTEST_SKIP() << "runs only as the child of FitToFont";
  // The timer is armed before ShowSettings because the checks must run while its dialog is open. A
  // thread timer with no window is served by whichever message loop is running, here the dialog's.
  SetTimer(nullptr, 0, 20, InspectSettings);
  SettingsRecord settings;
  MemoryStore store;
  ShowSettings(settings, "Tessvale");

  // The folder list, Restore and history windows are each shown, found by title, checked and
  // destroyed in turn.
  ProgramIdentity identity = ReadIdentity();
  win::AppWindows windows;
  SettingsService service(store, "");
  FolderListWindow folderList(
      identity, service, windows, [] {}, [] {}, [] {}, [] {});
  folderList.Show();
  HWND main = FindWindowW(L"#32770", L"Tessvale");
  ASSERT_NE(main, nullptr);
  CheckFolderList(main);
  DestroyWindow(main);

  BackupRunner runner(service, windows, {});  // runs no work here: no progress window
  RestoreWindow restore("Tessvale", service, windows, runner);
  restore.Show();
  HWND restoreWindow = FindWindowW(L"#32770", L"Restore files - Tessvale");
  ASSERT_NE(restoreWindow, nullptr);
  CheckRestore(restoreWindow);
  DestroyWindow(restoreWindow);

  HistoryWindow history("Tessvale", windows);
  history.Show();
  HWND historyWindow = FindWindowW(L"#32770", L"Backup history - Tessvale");
  ASSERT_NE(historyWindow, nullptr);
  CheckHistory(historyWindow);
  DestroyWindow(historyWindow);

  // The screen DC reports the pixels per inch the child started with, and the parent expects this
  // to equal the case's value.
  HDC screen = GetDC(nullptr);
  // This line and the fault lines are all the parent reads; printing every fault, rather than
  // asserting each one, shows all of a run's faults at once.
  printf("face %s dpi %d\n", Utf8(g_face).c_str(), GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(nullptr, screen);
  for (const auto& fault : g_faults) printf("fault %s\n", fault.c_str());
  // Stdout is a pipe here, so it is flushed to get the lines out before the test ends.
  fflush(stdout);
  // A fault also gives the child a non-zero exit code, which the parent checks as well.
  EXPECT_TRUE(g_faults.empty());
}

// Puts a registry value back as it was (or removes it) when the test ends.
class RegistryValueKeeper {
 public:
  // Saves the value now, in at most 512 bytes, and had_ records whether it could be read.
  // RRF_NOEXPAND keeps an expandable string unexpanded, so it is written back as it was.
  RegistryValueKeeper(HKEY root, const wchar_t* key, const wchar_t* name)
      : root_(root), key_(key), name_(name) {
    DWORD size = sizeof(data_);
    had_ = RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, data_, &size) ==
           ERROR_SUCCESS;
    size_ = size;
  }
  // Reopens the key rather than keeping it open; if the key cannot be opened, nothing is put back.
  ~RegistryValueKeeper() {
    HKEY key;
    if (RegOpenKeyExW(root_, key_, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (had_)
      RegSetValueExW(key, name_, 0, type_, data_, size_);
    else
      RegDeleteValueW(key, name_);
    RegCloseKey(key);
  }

 private:
  HKEY root_;
  // These are kept as pointers, not copies, so the strings must outlive the keeper, as the
  // literals and constants passed here do.
  const wchar_t* key_;
  const wchar_t* name_;
  bool had_ = false;
  DWORD type_ = 0, size_ = 0;
  BYTE data_[512] = {};
};

// Describes one run of the child: the face that the dialog font names map to, and the pixels per
// inch.
struct FontCase {
  const wchar_t* face;
  DWORD dpi;
};

// Sets the dialog font's face and the pixels per inch, runs the child, and returns its output.
std::string RunChild(const FontCase& c, DWORD* exitCode) {
  HKEY key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSubstitutes, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                  nullptr);
  // Both names a dialog template may use are mapped, so the face applies whichever of them a
  // dialog asks for.
  for (const wchar_t* name : {L"MS Shell Dlg", L"MS Shell Dlg 2"})
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)c.face, (DWORD)(wcslen(c.face) + 1) * 2);
  RegCloseKey(key);
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE,
                  nullptr, &key, nullptr);
  // The child is started after this is written, so it starts at the case's pixels per inch.
  RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, (const BYTE*)&c.dpi, sizeof(c.dpi));
  RegCloseKey(key);

  // The pipe is created inheritable so the child can take the write end as its stdout and stderr.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  // The child needs only the write end, so the read end stays with the parent.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // The child reruns this same executable, filtered to the child test.
  std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=FitToFontChild.*";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  // The variable is set just for CreateProcessW, which with no environment block gives the child a
  // copy of the parent's. It is removed at once, so the parent's later tests still run as the
  // parent.
  SetEnvironmentVariableW(kChildVariable, L"1");
  BOOL started =
      CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(kChildVariable, nullptr);
  // The parent's copy of the write end is closed so that ReadFile fails once the child exits and
  // its copy closes, which ends the loop.
  CloseHandle(writeEnd);
  std::string output;
  char buffer[4096];
  DWORD n;
  // Reading until the pipe closes, before waiting, keeps a child with a lot of output from
  // blocking on a full pipe.
  while (started && ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr) && n > 0)
    output.append(buffer, n);
  CloseHandle(readEnd);
  *exitCode = 1;
  // A child that failed to start leaves the exit code at 1.
  if (started) {
    // A child still running after 60 s reports STILL_ACTIVE as its exit code, which is not 0, so
    // the case fails.
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  return output;
}

// Wine's own Tahoma, and the wider faces a system without Wine's fonts falls back to, at 100%,
// 150% and 200%.
TEST(FitToFont, WindowsShowWholeCaptionsWithEveryFontAndScale) {
  // In the child this test is skipped, so the child starts no children of its own.
  if (_wgetenv(kChildVariable)) GTEST_SKIP();
  // The keepers are declared before the cases, so both substitutes and the DPI are put back only
  // after every case has run.
  RegistryValueKeeper substitute(HKEY_LOCAL_MACHINE, kSubstitutes, L"MS Shell Dlg");
  RegistryValueKeeper substitute2(HKEY_LOCAL_MACHINE, kSubstitutes, L"MS Shell Dlg 2");
  RegistryValueKeeper dpi(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
  // This makes seven runs: three faces at 96 and two faces each at 144 and 192.
  const FontCase cases[] = {{L"Tahoma", 96},      {L"DejaVu Sans", 96},  {L"DejaVu Sans Mono", 96},
                            {L"Tahoma", 144},     {L"DejaVu Sans", 144}, {L"Tahoma", 192},
                            {L"DejaVu Sans", 192}};
  for (const FontCase& c : cases) {
    SCOPED_TRACE(Utf8(c.face) + " at " + std::to_string(c.dpi));
    DWORD code = 0;
    std::string output = RunChild(c, &code);
    // The child's text-mode output ends its lines with "\r\n"; dropping each '\r' lets the
    // expected line end in "\n".
    std::erase(output, '\r');
    // The child must report exactly the face and DPI asked for, so a case passes only when both
    // the mapping and the scale took effect.
    std::string expected = "face " + Utf8(c.face) + " dpi " + std::to_string(c.dpi) + "\n";
    size_t line = output.find("face ");
    // The face line is echoed to the parent's own output, so the log shows each case's face.
    if (line != std::string::npos)
      printf("%s", output.substr(line, output.find('\n', line) - line + 1).c_str());
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_EQ(output.find("fault "), std::string::npos) << output;
    EXPECT_EQ(code, 0u) << output;
  }
}

// Moves Wine's Tahoma out of the prefix's Fonts folder for its lifetime, as on a machine without
// the fonts-wine package.
class WithoutWineFonts {
 public:
  // Moves both Tahoma files to the temp folder under a prefixed name, replacing any file left
  // there by an earlier run.
  WithoutWineFonts() {
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Out of the folder: Wine loads every file in it, whatever its name.
    for (const wchar_t* name : {L"tahoma.ttf", L"tahomabd.ttf"}) {
      std::wstring font = std::wstring(windows) + L"\\Fonts\\" + name;
      std::wstring aside = std::wstring(temp) + L"tv-aside-" + name;
      // Only moved files are recorded, so the destructor moves back just those and leaves alone
      // any file that was not there.
      if (MoveFileExW(font.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING))
        moved_.push_back({font, aside});
    }
  }
  ~WithoutWineFonts() {
    // The files are moved back without replacing, so a font that reappeared meanwhile is kept.
    for (const auto& [font, aside] : moved_) MoveFileExW(aside.c_str(), font.c_str(), 0);
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> moved_;
};

// Without Wine's fonts the dialog font falls back to whatever face the system offers.
TEST(FitToFont, WindowsShowWholeCaptionsWithoutWineFonts) {
  if (_wgetenv(kChildVariable)) GTEST_SKIP();
  RegistryValueKeeper substitute(HKEY_LOCAL_MACHINE, kSubstitutes, L"MS Shell Dlg");
  RegistryValueKeeper substitute2(HKEY_LOCAL_MACHINE, kSubstitutes, L"MS Shell Dlg 2");
  RegistryValueKeeper dpi(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
  // Declared after the keepers, so the fonts come back before the registry values are restored.
  WithoutWineFonts withoutFonts;
  DWORD code = 0;
  // Tahoma is asked for even though it is gone, so the font mapper must fall back to another face.
  std::string output = RunChild({L"Tahoma", 96}, &code);
  std::erase(output, '\r');
  size_t line = output.find("face ");
  ASSERT_NE(line, std::string::npos) << output;
  printf("without Wine's fonts: %s",
         output.substr(line, output.find('\n', line) - line + 1).c_str());
  // The space after the name means this matches only when Tahoma is the whole family name.
  EXPECT_EQ(output.find("face Tahoma "), std::string::npos) << "Tahoma was not taken away";
  EXPECT_EQ(output.find("fault "), std::string::npos) << output;
  EXPECT_EQ(code, 0u) << output;
}

}  // namespace
}  // namespace tv
