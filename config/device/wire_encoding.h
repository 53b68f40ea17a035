#pragma once

// How a record field travels in the encoder's parameter messages. Each
// encoder answers the three forms in the byte order given here; none of them
// depends on the host.

#include <array>
#include <cstdint>
#include <span>

#include "protocol/wire.h"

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

// The encodings themselves belong to the protocol core.
using protocol::DecodeByte;
using protocol::DecodeFloat;
using protocol::DecodeU16;
using protocol::EncodeByte;
using protocol::EncodeFloat;
using protocol::EncodeU16;

}  // namespace tarvo::device
