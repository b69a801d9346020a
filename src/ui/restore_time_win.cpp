// Browsing the backup by time: the backup's times under the folder shown (the passes that changed
// something there), Previous and Next to step through them, and the folder shown as it was then.
// The time chosen is whole seconds, and "Restore folder" restores what is shown.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <algorithm>

#include "platform/win/local_time_win.h"
#include "platform/win/text_win.h"
#include "ui/restore_files_win.h"
#include "ui/time_text_win.h"
#include "ui/ui_ids.h"

namespace tv {

namespace {

// The picker's date and time for a moment, to the second.
std::optional<SYSTEMTIME> PickerTime(int64_t ticks) {
  std::optional<ClockTime> local = win::LocalClockTimeAt(ticks);
  if (!local) return std::nullopt;
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(local->year);
  time.wMonth = static_cast<WORD>(local->month);
  time.wDay = static_cast<WORD>(local->day);
  time.wHour = static_cast<WORD>(local->hour);
  time.wMinute = static_cast<WORD>(local->minute);
  time.wSecond = static_cast<WORD>(local->second);
  return time;
}

}  // namespace

// The times under the folder shown, newest first after "As last backed up"; the one shown chosen.
void RestoreFiles::FillTimes() {
  HWND box = Item_(IDC_RESTORE_TIMES);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  bool shown = index_ && !searching_ && folder_ != RestoreIndex::kRoot;
  // Worked out again only for another folder or reading: a top folder can hold a whole drive's
  // files.
  TimesKey key{folder_, generation_};
  if (!shown) {
    times_.clear();
    timesKey_.reset();
  } else if (timesKey_ != key) {
    times_ = BackupTimes(*index_, folder_, [this](IndexId file) { return KeptTimesOf(file); });
    timesKey_ = key;
  }
  SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"As last backed up"));
  for (int64_t time : times_)
    SendMessageW(box, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(win::Widen(LocalTimeText(time)).c_str()));
  int chosen = 0;
  if (viewTime_) {
    auto it = std::find(times_.begin(), times_.end(), *viewTime_);
    chosen = it == times_.end() ? -1 : static_cast<int>(it - times_.begin()) + 1;
  }
  SendMessageW(box, CB_SETCURSEL, chosen, 0);
  EnableTimes();
}

void RestoreFiles::EnableTimes() {
  bool folder =
      index_ && !searching_ && folder_ != RestoreIndex::kRoot && !restoring_ && !versionsPending_;
  EnableWindow(Item_(IDC_RESTORE_TIMES), folder);
  // Previous goes back in time (down the list), Next forward; from a time typed in the picker,
  // to the nearest listed one on that side.
  EnableWindow(Item_(IDC_RESTORE_PREVIOUS), folder && !times_.empty() && NeighbourTime(true));
  EnableWindow(Item_(IDC_RESTORE_NEXT), folder && viewTime_.has_value());
}

// The listed time before (or after) the one shown; nullopt when there is none. After the newest
// listed comes "as last backed up" (a moment of none).
std::optional<std::optional<int64_t>> RestoreFiles::NeighbourTime(bool earlier) const {
  if (!viewTime_) {
    if (earlier && !times_.empty()) return std::optional<int64_t>(times_.front());
    return std::nullopt;
  }
  if (earlier) {
    auto it = std::find_if(times_.begin(), times_.end(), [&](int64_t t) { return t < *viewTime_; });
    if (it == times_.end()) return std::nullopt;
    return std::optional<int64_t>(*it);
  }
  auto it = std::find_if(times_.rbegin(), times_.rend(), [&](int64_t t) { return t > *viewTime_; });
  if (it == times_.rend()) return std::optional<int64_t>();  // as last backed up
  return std::optional<int64_t>(*it);
}

void RestoreFiles::StepTime(bool earlier) {
  if (std::optional<std::optional<int64_t>> time = NeighbourTime(earlier)) ShowTime(*time);
}

void RestoreFiles::TimeChosen() {
  int chosen = static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_RESTORE_TIMES, CB_GETCURSEL, 0, 0));
  if (chosen < 0) return;
  ShowTime(chosen == 0 ? std::nullopt : std::optional<int64_t>(times_[chosen - 1]));
}

// A time set in the picker: the folder as it was at that second.
void RestoreFiles::PickerChanged() {
  if (settingPicker_) return;
  SYSTEMTIME local{};
  if (SendDlgItemMessageW(hwnd_, IDC_RESTORE_WHEN, DTM_GETSYSTEMTIME, 0,
                          reinterpret_cast<LPARAM>(&local)) != GDT_VALID)
    return;
  local.wMilliseconds = 0;
  if (std::optional<int64_t> when = TicksOfLocal(local)) ShowTime(*when, false);
}

// Shows the folder as it was at `time` (none: as last backed up), the selection kept.
void RestoreFiles::ShowTime(std::optional<int64_t> time, bool setPicker) {
  if (!index_ || searching_) return;
  viewTime_ = time;
  if (setPicker) {
    std::optional<SYSTEMTIME> picked = time ? PickerTime(*time) : std::nullopt;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    settingPicker_ = true;
    SendDlgItemMessageW(hwnd_, IDC_RESTORE_WHEN, DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(picked ? &*picked : &now));
    settingPicker_ = false;
  }
  std::optional<Item> selected = SelectedItem();
  ShowFolder(folder_);
  if (selected) SelectItem(*selected);
}

// The moment the folder is shown at: to the end of the second shown.
std::optional<int64_t> RestoreFiles::ShownMoment() const {
  if (!viewTime_) return std::nullopt;
  return *viewTime_ + kTicksPerSecond - 1;
}

}  // namespace tv
