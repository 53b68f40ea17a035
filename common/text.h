#pragma once

#include <string_view>

namespace tarvo::common {

// Blanks as the settings files and the simulator's state file know them.
inline constexpr std::string_view kBlanks = " \t\r\n\f\v";

// `text` without blanks at either end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace tarvo::common
