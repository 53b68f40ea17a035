#pragma once

// The two numbers a unit text prints as its range ("kHz ( 20 bis 100 kHz )",
// "dBu ( -18 bis -6,1dBu )", "Seconds ( 1s to 600 s )"): the first number after
// "(" and the next one after it. The programs no longer read ranges out of
// texts; the tests do, to hold every text to the number the table checks.

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvo::test_support {

inline std::optional<std::pair<double, double>> RangeNamedIn(std::string_view text) {
  const auto number_at = [&text](std::size_t& at) -> std::optional<double> {
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) == 0) {
      ++at;
    }
    if (at >= text.size()) {
      return std::nullopt;
    }
    std::size_t begin = at;
    if (begin > 0 && (text[begin - 1] == '-' || text[begin - 1] == '+')) {
      --begin;
    }
    std::string number;
    for (std::size_t i = begin; i < text.size(); ++i) {
      const char c = text[i];
      if (std::isdigit(static_cast<unsigned char>(c)) != 0 || (i == begin && (c == '-' || c == '+'))) {
        number += c;
      } else if ((c == '.' || c == ',') && number.find('.') == std::string::npos && i + 1 < text.size() &&
                 std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0) {
        number += '.';
      } else {
        at = i;
        return std::stod(number);
      }
    }
    at = text.size();
    return std::stod(number);
  };
  std::size_t at = text.find('(');
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const auto low = number_at(at);
  const auto high = low ? number_at(at) : std::nullopt;
  if (!high) {
    return std::nullopt;
  }
  return std::pair{*low, *high};
}

}  // namespace tarvo::test_support
