#include "common/text.h"

#include <algorithm>
#include <limits>

namespace tarvo::common {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::int32_t LeadingNumber(std::string_view text, LeadingBlanks skipped) {
  const std::string_view blanks = skipped == LeadingBlanks::kAny ? kBlanks : std::string_view(" \t");
  text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // One past the largest int32 is as far as either sign can use; more digits
  // only have to be passed over without the value overflowing.
  constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    value = std::min(value * 10 + (c - '0'), kBeyond);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(negative ? -value : value,
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tarvo::common
