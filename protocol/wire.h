// Value encodings inside manufacturer-specific messages and their answers.
// None of them depends on the host's byte order.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tarvo::protocol {

// The low 8 bits; an answer byte is zero-extended (0 to 255).
uint8_t EncodeByte(int32_t value);
int32_t DecodeByte(uint8_t byte);

// A double goes out as IEEE 754 single precision, rounded to nearest (ties to
// even), least significant byte first; values beyond the single-precision
// range become infinities, NaN stays NaN. Decoding widens the single-precision
// value: 0.1 comes back as 0.100000001490116...
std::array<uint8_t, 4> EncodeFloat(double value);
double DecodeFloat(std::span<const uint8_t, 4> bytes);

// The low 16 bits, most significant byte first; an answer is zero-extended.
std::array<uint8_t, 2> EncodeU16(int32_t value);
int32_t DecodeU16(std::span<const uint8_t, 2> bytes);

}  // namespace tarvo::protocol
