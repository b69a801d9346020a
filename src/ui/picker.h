#pragma once
// Text helpers of the folder picker.
#include <string>
#include <string_view>

namespace tv {

// The text before its first NUL; the whole text when it holds none.
std::string TrimAtNul(std::string_view text);

}  // namespace tv
