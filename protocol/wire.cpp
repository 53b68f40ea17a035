#include "protocol/wire.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tarvo::protocol {
namespace {

// A double outside the float range has no defined conversion in C++; IEEE
// round-to-nearest takes it to FLT_MAX up to half an ulp above, and to
// infinity from there on.
float NearestFloat(double value) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  constexpr double kOverflowFrom = 0x1.ffffffp127;  // FLT_MAX plus half an ulp
  if (std::isfinite(value) && std::fabs(value) > kFloatMax) {
    const float magnitude = std::fabs(value) >= kOverflowFrom ? std::numeric_limits<float>::infinity()
                                                              : std::numeric_limits<float>::max();
    return std::signbit(value) ? -magnitude : magnitude;
  }
  return static_cast<float>(value);
}

}  // namespace

std::uint8_t EncodeByte(std::int32_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

std::int32_t DecodeByte(std::uint8_t byte) {
  return byte;
}

std::array<std::uint8_t, 4> EncodeFloat(double value) {
  const auto bits = std::bit_cast<std::uint32_t>(NearestFloat(value));
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

double DecodeFloat(std::span<const std::uint8_t, 4> bytes) {
  const std::uint32_t bits =
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return static_cast<double>(std::bit_cast<float>(bits));
}

std::array<std::uint8_t, 2> EncodeU16(std::int32_t value) {
  return {static_cast<std::uint8_t>((value >> 8) & 0xFF), static_cast<std::uint8_t>(value & 0xFF)};
}

std::int32_t DecodeU16(std::span<const std::uint8_t, 2> bytes) {
  return static_cast<std::int32_t>(bytes[0]) << 8 | static_cast<std::int32_t>(bytes[1]);
}

}  // namespace tarvo::protocol
