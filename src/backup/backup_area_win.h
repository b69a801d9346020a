#pragma once
// Whether a path lies in the backup, by what the system says both are: "B:\bk\.", "b:\BK~1" and a
// link or junction leading into the backup folder all count.
#include <string>

namespace tv {

// IsBackupArea on the full paths the system makes of both, then on the names it gives them with
// links and short names resolved. A path that no longer exists is judged by its folder. Cheap
// enough for every changed path; safe on any thread.
bool IsInBackupArea(const std::string& path, const std::string& backUpPath);

}  // namespace tv
