#pragma once
// Text helpers for what the shell hands back in fixed-size buffers.
#include <string>
#include <string_view>

namespace tv {

// The characters before the first NUL; the whole text when it holds none.
std::string CutAtNul(std::string_view text);

}  // namespace tv
