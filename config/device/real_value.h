#pragma once

// How real numbers are typed and shown on the parameter pages and by the
// command-line client: a comma is read as a decimal point, a value is rounded
// to the precision it is shown with, and it is shown with a fixed number of
// decimals. Independent of the process locale (a German locale would
// otherwise turn "%.1f" into "0,1").

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::device {

inline constexpr int kDefaultDecimals = 1;
// Only this much of a field's text is read.
inline constexpr std::size_t kMaxRealTextLength = 254;

// The number at the start of `text` (leading white space and a sign allowed,
// "," read as "."; whatever follows the number is ignored), or nothing when
// the text does not start with a number or the number is out of range.
std::optional<double> ParseRealValue(std::string_view text);

// As ParseRealValue, with 0 for text that holds no number.
double ReadRealValue(std::string_view text);

// Rounds to `decimals` places exactly as showing and reading back the value
// would: 0.35 becomes 0.3 (it is stored as 0.34999…), and an exact tie such
// as 0.25 goes to the even digit, 0.2.
double RoundToDecimals(double value, int decimals);

// ReadRealValue followed by RoundToDecimals.
double ReadRealValue(std::string_view text, int decimals);

// "%.Nf" in the C locale: FormatRealValue(-0.04) is "-0.0".
std::string FormatRealValue(double value, int decimals = kDefaultDecimals);

}  // namespace tarvo::device
