// The rules of the filtered edit field (CMaskEdit) without a widget: which
// typed character gets into the field, and whether its text lies in the
// field's integer range. The widget only applies what these answer.
#pragma once

#include <string_view>

namespace tarvo::controls {

// Whether a typed character reaches the edit field. Without a filter every
// character does. With one, the control characters 0x02, 0x08 (backspace),
// 0x16 (Ctrl+V, paste) and 0x18 (Ctrl+X, cut) always do, so a filtered field
// can still be corrected, emptied and pasted into; any other character only
// when it occurs in `allowed` (UTF-8). Ctrl+C (0x03) and Ctrl+Z (0x1A) are
// therefore dropped by a filter that does not list them.
bool IsTypedCharacterAllowed(std::string_view allowed, bool filter_on, char32_t ch);

// The number the text begins with, read as the C library's strtod reads it
// in the "C" locale (leading blanks, sign, decimals, exponent, hexadecimal,
// inf and nan); 0 for a text that does not begin with a number, the empty
// text included. Overflow answers ±HUGE_VAL as strtod does.
double LeadingNumber(std::string_view text);

// minimum <= LeadingNumber(text) <= maximum, bounds inclusive. A text read
// as nan is never in range.
bool InIntegerRange(std::string_view text, double minimum, double maximum);

}  // namespace tarvo::controls
