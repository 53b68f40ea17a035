// Bytes from an encoder's TCP connection: the splitter must hand out only
// whole frames within its buffer, whatever pieces the stream comes in.
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/link/tcp_channel.h"
#include "protocol/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the size of the receive pieces.
  const size_t piece = static_cast<size_t>(data[0] % 64) + 1;
  const std::span<const uint8_t> stream(data + 1, size - 1);
  tarvo::link::FrameSplitter splitter;
  const auto check = [](std::span<const uint8_t> frame) {
    if (frame.size() < 2 || frame.size() > tarvo::link::FrameSplitter::kCapacity ||
        frame.front() != tarvo::protocol::kStartByte || frame.back() != tarvo::protocol::kStopByte) {
      __builtin_trap();
    }
  };
  for (size_t at = 0; at < stream.size(); at += piece) {
    splitter.Feed(stream.subspan(at, std::min(piece, stream.size() - at)), check);
  }
  return 0;
}
