/*
 * Validates typed numbers and converts clock offsets and years between list entries, typed digits
 * and encoder codes, with no state kept between calls. A typed number is trimmed, checked against
 * a grammar and only then converted. Clock offsets travel as list entry, half-hour count and
 * sign-plus-magnitude code; the two offset conversions must stay inverses of each other. Year
 * helpers share one range, so the picker and the values to send agree on what the clock can hold.
 */
#include "config/pages/page_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "config/device/real_value.h"

// Marks the texts for the translation tools without Qt; the widgets
// translate them in the context "AdjustProp".
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace tarvo::pages {
namespace {

constexpr std::size_t kStandardNumberLength = 31;

bool IsDigit(char c) {
  // The cast is needed because isdigit is undefined for negative values, which a plain char can
  // hold for non-ASCII text.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// [+-] digits [. digits] [e [+-] digits], with at least one mantissa digit.
bool IsDecimalNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) {
      ++i;
    }
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "+"
  // fail.
  if (mantissa == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    if (digits() == 0) {
      return false;
    }
  }
  // Leftover characters fail the check: "1.2.3" stops at the second point.
  return i == text.size();
}

}  // namespace

bool IsStandardNumber(std::string_view text) {
  // The cut comes before the trimming, so leading blanks use up part of the 31 characters.
  text = text.substr(0, kStandardNumberLength);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  if (!IsDecimalNumber(text)) {
    return false;
  }
  const double value = device::ReadRealValue(text);
  // front() is valid here because the grammar check has already required a digit. ".0" and "+0"
  // are zeros that fail.
  return !std::isfinite(value) ? false : value != 0.0 || text.front() == '0';
}

const char* InputInUseText(int input_in_use) {
  switch (input_in_use) {
    case -1:
      return QT_TRANSLATE_NOOP("AdjustProp", "Nicht ausgelesen...");
    case 0:
      return QT_TRANSLATE_NOOP("AdjustProp", "Aus");
    case 1:
      return QT_TRANSLATE_NOOP("AdjustProp", "Analog");
    case 2:
      return QT_TRANSLATE_NOOP("AdjustProp", "Digital");
    default:
      return "?";
  }
}

const char* ChannelPairText(int channels) {
  switch (channels) {
    case 1:
      return QT_TRANSLATE_NOOP("AdjustProp", "L / -");
    case 2:
      return QT_TRANSLATE_NOOP("AdjustProp", "- / R");
    case 3:
      return QT_TRANSLATE_NOOP("AdjustProp", "L / R");
    default:
      return QT_TRANSLATE_NOOP("AdjustProp", "- / -");
  }
}

const char* AesFrameText(int aes_frame_present) {
  return aes_frame_present == 0 ? QT_TRANSLATE_NOOP("AdjustProp", "AES/EBU Frame nicht vorhanden!")
                                : QT_TRANSLATE_NOOP("AdjustProp", "AES/EBU Frame vorhanden!");
}

std::string OffsetEntryText(int entry) {
  if (entry < 0 || entry >= kOffsetEntryCount) {
    return {};
  }
  const int half_hours = entry - kZeroOffsetEntry;
  const int magnitude = std::abs(half_hours);
  char text[16];
  // The sign is written separately because integer division loses it: entry 23 is -1 half hour,
  // and -1 / 2 is 0, yet the text must be "-0:30".
  std::snprintf(text, sizeof text, "%s%d:%s", half_hours < 0 ? "-" : "", magnitude / 2,
                magnitude % 2 != 0 ? "30" : "00");
  return text;
}

int OffsetCodeOfEntry(int entry) {
  if (entry < 0 || entry >= kOffsetEntryCount) {
    return 0;
  }
  // The magnitude is at most 24 and so never reaches bit 5: entry 21 is three half hours below
  // zero and gives 3 | 0x20 = 0x23.
  return entry >= kZeroOffsetEntry ? entry - kZeroOffsetEntry : (kZeroOffsetEntry - entry) | 0x20;
}

std::optional<int> EntryOfOffsetCode(int code) {
  const int entry = (code & 0x20) != 0 ? kZeroOffsetEntry - (code & 0x1F) : code + kZeroOffsetEntry;
  // The code's own range is tested too, since masking would otherwise let 0x63 pass as 0x23. Code
  // 25 gives entry 49 and is refused; 0x20 gives the zero entry, as 0 does.
  if (code < 0 || code > 0x3F || entry < 0 || entry >= kOffsetEntryCount) {
    return std::nullopt;
  }
  return entry;
}

int FullYear(int two_digit_year) {
  return two_digit_year < 70 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

int ShownClockYear(int two_digit_year) {
  return std::clamp(FullYear(two_digit_year), kFirstClockYear, kLastClockYear);
}

std::optional<int> YearOfTypedDigits(std::string_view digits) {
  if (digits.empty() || digits.size() == 3 || digits.size() > 4 ||
      !std::all_of(digits.begin(), digits.end(), IsDigit)) {
    return std::nullopt;
  }
  int year = 0;
  for (const char digit : digits) {
    year = year * 10 + (digit - '0');
  }
  if (digits.size() <= 2) {
    year += kFirstClockYear;
  }
  // Four digits are taken literally, so "0031" is the year 31 and is refused, while "31" became
  // 2031 above.
  if (year < kFirstClockYear || year > kLastClockYear) {
    return std::nullopt;
  }
  return year;
}

std::optional<device::ClockValues> ClockValuesToSend(int year, int month, int day, int hour, int minute,
                                                     int second, int offset_code) {
  if (year < kFirstClockYear || year > kLastClockYear) {
    return std::nullopt;
  }
  // Only the year is checked and shifted, 2031 becoming 31; the other values pass through
  // unchanged.
  return device::ClockValues{year - kFirstClockYear, month, day, hour, minute, second, offset_code};
}

}  // namespace tarvo::pages
