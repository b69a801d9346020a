#include "ui/picker.h"

#include "common/text.h"

namespace tv {

// Copies the view up to BeforeNul's end into an owned string.
std::string TrimAtNul(std::string_view text) { return std::string(BeforeNul(text)); }

}  // namespace tv
