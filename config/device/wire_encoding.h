#pragma once

// How a record field travels in the encoder's parameter messages. Each
// encoder answers the three forms in the byte order given here; none of them
// depends on the host.

#include <array>
#include <cstdint>
#include <span>

namespace tarvo::device {

enum class WireEncoding {
  kByte,   // low 8 bits of the field
  kFloat,  // IEEE 754 single precision, least significant byte first
  kU16,    // low 16 bits, most significant byte first
};

// Number of value bytes an encoding occupies in a message.
constexpr std::size_t WireSize(WireEncoding encoding) {
  switch (encoding) {
    case WireEncoding::kByte:
      return 1;
    case WireEncoding::kFloat:
      return 4;
    case WireEncoding::kU16:
      return 2;
  }
  return 0;
}

std::uint8_t EncodeByte(std::int32_t value);
// Zero-extended: 0 to 255.
std::int32_t DecodeByte(std::uint8_t byte);

// Rounds to the nearest single-precision value (ties to even); values beyond
// the single-precision range become infinities, NaN stays NaN.
std::array<std::uint8_t, 4> EncodeFloat(double value);
// The single-precision value widened to double: 0.1 comes back as
// 0.100000001490116…
double DecodeFloat(std::span<const std::uint8_t, 4> bytes);

std::array<std::uint8_t, 2> EncodeU16(std::int32_t value);
// Zero-extended: 0 to 65535.
std::int32_t DecodeU16(std::span<const std::uint8_t, 2> bytes);

}  // namespace tarvo::device
