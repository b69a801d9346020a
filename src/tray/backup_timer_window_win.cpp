#include "tray/backup_timer_window.h"

namespace tv {

void ShowBackUpTimer() {}  // TODO(tray): the tray monitor window

}  // namespace tv
