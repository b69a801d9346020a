#pragma once
// The system's words for an error code.
#include <cstdint>
#include <string>

namespace tv::win {

// FormatMessageW's text for a system error code, trailing line break removed; empty when the
// system has none.
std::string SystemErrorText(uint32_t error);

}  // namespace tv::win
