#include "tray/backup_timer_window.h"

namespace tv {

void ShowBackUpTimer() {}     // TODO(tray): the tray monitor window
void NotifySettingsSaved() {}  // TODO(tray)

}  // namespace tv
