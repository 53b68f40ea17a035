#include "controls/mask_rules.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tarvo::controls {
namespace {

// The character as UTF-8. Valid UTF-8 never matches part of another
// character's sequence, so finding it in the allowed set compares whole
// characters (a byte compare for ASCII).
std::string EncodeUtf8(char32_t ch) {
  std::string out;
  const auto byte = [&out](uint32_t value) { out.push_back(static_cast<char>(value)); };
  const auto code = static_cast<uint32_t>(ch);
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

bool IsTypedCharacterAllowed(std::string_view allowed, bool filter_on, char32_t ch) {
  if (!filter_on) {
    return true;
  }
  switch (ch) {
    case 0x02:
    case 0x08:
    case 0x16:
    case 0x18:
      return true;
    default:
      break;
  }
  if (ch == 0 || ch > 0x10FFFF) {
    return false;
  }
  return allowed.find(EncodeUtf8(ch)) != std::string_view::npos;
}

double LeadingNumber(std::string_view text) {
  // Read as strtod reads it in the "C" locale, whatever locale a Qt program
  // set for the process (a German one would stop at the decimal point):
  // blanks first, a sign, then a decimal or 0x hexadecimal number, infinity
  // or nan, as far as it goes; 0 where there is none.
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::chars_format format = std::chars_format::general;
  const std::string_view rest = text.substr(at);
  const bool hexadecimal = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') &&
                           std::isxdigit(static_cast<unsigned char>(rest[2])) != 0;
  if (hexadecimal) {
    at += 2;
    format = std::chars_format::hex;
  }
  // A second sign is no number.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    return 0.0;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value, format);
  if (error == std::errc::result_out_of_range) {
    // Beyond a double: strtod's infinity, or zero for a too small one.
    const std::string_view number(text.data() + at, static_cast<std::size_t>(end - (text.data() + at)));
    const std::size_t mark = number.find_first_of(hexadecimal ? "pP" : "eE");
    const bool tiny = mark != std::string_view::npos && mark + 1 < number.size() && number[mark + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (error != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

bool InIntegerRange(std::string_view text, double minimum, double maximum) {
  const double value = LeadingNumber(text);
  return minimum <= value && value <= maximum;
}

}  // namespace tarvo::controls
