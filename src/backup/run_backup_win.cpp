#include "backup/run_backup.h"

namespace tv {

void RunBackup() {}  // TODO(backup): the pass and its progress window

}  // namespace tv
