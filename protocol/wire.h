// Value encodings inside manufacturer-specific messages and their answers.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace tarvo::protocol {

// A double goes out as IEEE 754 single precision (round to nearest), least
// significant byte first.
inline std::array<uint8_t, 4> EncodeFloat(double value) {
  const auto bits = std::bit_cast<uint32_t>(static_cast<float>(value));
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
          static_cast<uint8_t>(bits >> 24)};
}

// Four bytes, least significant first, read as single precision and widened.
inline double DecodeFloat(std::span<const uint8_t, 4> bytes) {
  const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                        (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return static_cast<double>(std::bit_cast<float>(bits));
}

// The low 16 bits, most significant byte first.
inline std::array<uint8_t, 2> EncodeU16(int value) {
  const auto bits = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>((bits >> 8) & 0xFF), static_cast<uint8_t>(bits & 0xFF)};
}

inline int DecodeU16(std::span<const uint8_t, 2> bytes) {
  return (bytes[0] << 8) | bytes[1];
}

// The low 8 bits; an answer byte is zero-extended.
inline uint8_t EncodeByte(int value) {
  return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF);
}

}  // namespace tarvo::protocol
