// Received bytes are outside input: unstuffing and the acknowledgement check
// must never read or write outside the buffer, whatever arrives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> buffer(input.begin(), input.end());
  if (const auto length = tarvo::protocol::UnstuffFrame(buffer, buffer.size())) {
    if (*length > buffer.size()) {
      __builtin_trap();
    }
    tarvo::protocol::CheckFrameCrc(std::span<const uint8_t>(buffer.data(), *length));
  }
  const int ack = tarvo::protocol::CheckAcknowledgement(input);
  if (ack < -2 || ack > 255) {
    __builtin_trap();
  }
  tarvo::protocol::CheckElement(input, 0x18);
  tarvo::protocol::FrameBuffer frame;
  frame.Receive(input);
  return 0;
}
