#include "config/device/real_value.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tarvo::device {
namespace {

// Large enough for "%.30f" of the largest double.
constexpr std::size_t kFormatBufferSize = 512;
constexpr int kMaxDecimals = 30;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<double> ParseRealValue(std::string_view text) {
  std::string normalised(text.substr(0, kMaxRealTextLength));
  std::replace(normalised.begin(), normalised.end(), ',', '.');

  const char* first = normalised.data();
  const char* const last = normalised.data() + normalised.size();
  while (first != last && IsSpace(*first)) {
    ++first;
  }
  // from_chars takes a minus sign but no plus sign.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') {
      return std::nullopt;
    }
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error != std::errc{} || end == first) {
    return std::nullopt;
  }
  return value;
}

double ReadRealValue(std::string_view text) {
  return ParseRealValue(text).value_or(0.0);
}

double RoundToDecimals(double value, int decimals) {
  std::array<char, kFormatBufferSize> buffer{};
  const int precision = std::clamp(decimals, 0, kMaxDecimals);
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
  if (error != std::errc{}) {
    return value;
  }
  double rounded = value;
  if (std::from_chars(buffer.data(), end, rounded).ec != std::errc{}) {
    return value;
  }
  return rounded;
}

double ReadRealValue(std::string_view text, int decimals) {
  return RoundToDecimals(ReadRealValue(text), decimals);
}

std::string FormatRealValue(double value, int decimals) {
  std::array<char, kFormatBufferSize> buffer{};
  const int precision = std::clamp(decimals, 0, kMaxDecimals);
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
  if (error != std::errc{}) {
    return {};
  }
  return std::string(buffer.data(), end);
}

}  // namespace tarvo::device
