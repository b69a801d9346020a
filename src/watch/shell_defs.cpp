/*
 * Copies the text of a shell buffer up to its first NUL.
 */
#include "watch/shell_defs.h"

#include "common/text.h"

namespace tv {

std::string CutAtNul(std::string_view text) { return std::string(BeforeNul(text)); }

}  // namespace tv
