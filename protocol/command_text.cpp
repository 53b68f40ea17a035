#include "protocol/command_text.h"

#include <array>
#include <cstdio>
#include <utility>

#include "protocol/frame.h"

namespace tarvo::protocol {

namespace {

// Windows-1252 bytes 0x80 to 0x9F that stand for characters outside Latin-1.
constexpr std::array<std::pair<char32_t, uint8_t>, 27> kCp1252Extras{{
    {U'\u20AC', 0x80}, {U'\u201A', 0x82}, {U'\u0192', 0x83}, {U'\u201E', 0x84}, {U'\u2026', 0x85},
    {U'\u2020', 0x86}, {U'\u2021', 0x87}, {U'\u02C6', 0x88}, {U'\u2030', 0x89}, {U'\u0160', 0x8A},
    {U'\u2039', 0x8B}, {U'\u0152', 0x8C}, {U'\u017D', 0x8E}, {U'\u2018', 0x91}, {U'\u2019', 0x92},
    {U'\u201C', 0x93}, {U'\u201D', 0x94}, {U'\u2022', 0x95}, {U'\u2013', 0x96}, {U'\u2014', 0x97},
    {U'\u02DC', 0x98}, {U'\u2122', 0x99}, {U'\u0161', 0x9A}, {U'\u203A', 0x9B}, {U'\u0153', 0x9C},
    {U'\u017E', 0x9E}, {U'\u0178', 0x9F},
}};

std::optional<uint8_t> ToCp1252(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<uint8_t>(code_point);
  }
  for (const auto& [unicode, byte] : kCp1252Extras) {
    if (unicode == code_point) {
      return byte;
    }
  }
  return std::nullopt;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos past it.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t extra = 0;
  char32_t code_point = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code_point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code_point = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code_point = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= text.size()) {
    return std::nullopt;
  }
  for (size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  // Overlong forms would smuggle ASCII (a quote, a comma) past the check.
  constexpr std::array<char32_t, 4> kSmallest{0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[extra] || code_point > 0x10FFFF) {
    return std::nullopt;
  }
  pos += extra + 1;
  return code_point;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads the hexadecimal number that starts token text[pos...]: leading
// blanks, a sign, an optional 0x prefix, then digits. Like strtol with base
// 16, "0x" without digits after it reads as the number 0.
std::optional<uint8_t> ReadHexToken(std::string_view text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
      HexDigit(text[pos + 2]) >= 0) {
    pos += 2;
  }
  if (pos >= text.size() || HexDigit(text[pos]) < 0) {
    return std::nullopt;
  }
  // Only the low 8 bits survive, so wrapping arithmetic gives the same byte
  // as reading the whole value.
  uint32_t value = 0;
  for (; pos < text.size() && HexDigit(text[pos]) >= 0; ++pos) {
    value = (value << 4) | static_cast<uint32_t>(HexDigit(text[pos]));
  }
  if (negative) {
    value = 0u - value;
  }
  return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

std::optional<std::string> ExpandQuotedText(std::string_view text) {
  std::string expanded;
  expanded.reserve(text.size());
  bool quoted = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') {
      quoted = !quoted;
      ++pos;
      if (pos < text.size() && text[pos] == ',') {
        ++pos;
      }
      continue;
    }
    if (!quoted) {
      expanded.push_back(c);
      ++pos;
      continue;
    }
    const auto code_point = DecodeUtf8(text, pos);
    if (!code_point) {
      return std::nullopt;
    }
    const auto byte = ToCp1252(*code_point);
    if (!byte) {
      return std::nullopt;
    }
    std::array<char, 4> hex{};
    std::snprintf(hex.data(), hex.size(), "%02x,", *byte);
    expanded.append(hex.data(), 3);
  }
  return expanded;
}

std::optional<std::vector<uint8_t>> ParseCommandText(std::string_view text) {
  const auto expanded = ExpandQuotedText(text);
  if (!expanded || expanded->size() > kMaxCommandTextLength) {
    return std::nullopt;
  }
  std::vector<uint8_t> message;
  size_t token_start = 0;
  while (true) {
    const auto byte = ReadHexToken(*expanded, token_start);
    if (!byte) {
      break;
    }
    if (message.size() == kMaxMessageLength) {
      return std::nullopt;
    }
    message.push_back(*byte);
    const size_t comma = expanded->find(',', token_start);
    if (comma == std::string::npos) {
      break;
    }
    token_start = comma + 1;
  }
  return message;
}

}  // namespace tarvo::protocol
