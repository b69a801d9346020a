#pragma once

namespace tv {

// One full backup pass over the listed folders, behind the progress window. A call made while
// a pass runs returns at once and has one more pass run after the current one.
void RunBackup();

}  // namespace tv
