#pragma once

#include <cstdint>
#include <string_view>

namespace tarvo::common {

// Blanks as the settings files and the simulator's state file know them.
inline constexpr std::string_view kBlanks = " \t\r\n\f\v";

// `text` without blanks at either end.
std::string_view TrimBlanks(std::string_view text);

// The blanks a lenient number may stand behind: the configuration program's
// readers have always passed over spaces and tabs only, the setup program's
// every one of kBlanks, as the C library's conversion does. A number behind a
// form feed thus reads as 0 in the one and as itself in the other, and each
// program goes on reading its files as before.
enum class LeadingBlanks { kSpaceOrTab, kAny };

// Decimal text read leniently: the blanks `skipped` names, an optional sign,
// then digits up to the first other character; text without digits gives 0.
// Values beyond 32 bits stop at the nearest limit.
std::int32_t LeadingNumber(std::string_view text, LeadingBlanks skipped);

}  // namespace tarvo::common
