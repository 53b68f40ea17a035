#include "controls/mask_rules.h"

#include <cstdlib>
#include <string>

#include <locale.h>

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

// A Qt program sets the process locale from the environment, and a German
// locale would make strtod stop at the decimal point; the field's numbers
// are read in the "C" locale whatever the user's locale is.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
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
  const std::string terminated(text);
  return strtod_l(terminated.c_str(), nullptr, CLocale());
}

bool InIntegerRange(std::string_view text, double minimum, double maximum) {
  const double value = LeadingNumber(text);
  return minimum <= value && value <= maximum;
}

}  // namespace tarvo::controls
