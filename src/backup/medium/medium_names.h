#pragma once
// Names a backup medium cannot hold, told apart from other failures: a Linux-side source (Wine's
// Z: drive, a share served from Linux) allows names that no Windows file system holds.
#include <string_view>

namespace tv {

// True for a name that holds one of \ / : * ? " < > | or a control character: no Windows file
// system holds it, and no Windows call reaches it by that name ("a:b" even names a stream).
bool NameNoMediumHolds(std::string_view name);

}  // namespace tv
