#pragma once

// Little-endian loads and stores at a byte offset of a record image. The files
// of the location database are shared with installations on other hosts, so
// no record is ever copied to or from memory as a block.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvo::device {

inline void StoreLe32(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value) {
  assert(offset + 4 <= image.size());
  for (std::size_t i = 0; i < 4; ++i) {
    image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

inline std::uint32_t LoadLe32(std::span<const std::uint8_t> image, std::size_t offset) {
  assert(offset + 4 <= image.size());
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(image[offset + i]) << (8 * i);
  }
  return value;
}

inline void StoreLe64(std::span<std::uint8_t> image, std::size_t offset, std::uint64_t value) {
  assert(offset + 8 <= image.size());
  for (std::size_t i = 0; i < 8; ++i) {
    image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

inline std::uint64_t LoadLe64(std::span<const std::uint8_t> image, std::size_t offset) {
  assert(offset + 8 <= image.size());
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    value |= static_cast<std::uint64_t>(image[offset + i]) << (8 * i);
  }
  return value;
}

inline void StoreInt32(std::span<std::uint8_t> image, std::size_t offset, std::int32_t value) {
  StoreLe32(image, offset, static_cast<std::uint32_t>(value));
}

inline std::int32_t LoadInt32(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::int32_t>(LoadLe32(image, offset));
}

// Doubles travel as their IEEE 754 bit pattern, so NaN payloads and negative
// zero survive a save and load unchanged.
inline void StoreDouble(std::span<std::uint8_t> image, std::size_t offset, double value) {
  StoreLe64(image, offset, std::bit_cast<std::uint64_t>(value));
}

inline double LoadDouble(std::span<const std::uint8_t> image, std::size_t offset) {
  return std::bit_cast<double>(LoadLe64(image, offset));
}

}  // namespace tarvo::device
