// Frames for talking to the simulated encoder in tests.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/command_text.h"
#include "protocol/frame.h"

namespace tarvo::test_support {

using Bytes = std::vector<uint8_t>;

// The stuffed frame of a command text with a chosen SQC, as a program sends it.
inline Bytes WireFrame(std::string_view text, uint8_t sequence = 0x07, uint16_t address = 0) {
  const auto message = protocol::ParseCommandText(text);
  EXPECT_TRUE(message.has_value()) << text;
  std::array<uint8_t, protocol::kFrameCapacity> frame{};
  const size_t length =
      protocol::ComposeFrame(address, sequence, message.value_or(Bytes{}), frame).value_or(0);
  Bytes wire(protocol::kWireCapacity);
  wire.resize(protocol::StuffFrame(std::span<const uint8_t>(frame.data(), length), wire).value_or(0));
  return wire;
}

// A received frame unstuffed; empty when it is no frame.
inline Bytes Unstuffed(const Bytes& wire) {
  Bytes frame = wire;
  const auto length = protocol::UnstuffFrame(frame, frame.size());
  frame.resize(length.value_or(0));
  return frame;
}

// Splits a byte stream into the frames it holds (from start to stop byte).
inline std::vector<Bytes> SplitFrames(const Bytes& stream) {
  std::vector<Bytes> frames;
  Bytes current;
  bool inside = false;
  for (const uint8_t byte : stream) {
    if (byte == protocol::kStartByte) {
      current = {byte};
      inside = true;
    } else if (inside) {
      current.push_back(byte);
      if (byte == protocol::kStopByte) {
        frames.push_back(current);
        inside = false;
      }
    }
  }
  return frames;
}

}  // namespace tarvo::test_support
