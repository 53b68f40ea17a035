// Bytes a client sends the simulator: the assembler must cut them into
// frames within its capacity, and the encoder must answer any frame it is
// handed without reading outside it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/frame.h"
#include "tools/sim/encoder.h"
#include "tools/sim/frame_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarvo::sim::Encoder encoder;
  tarvo::sim::FrameAssembler assembler;
  std::vector<tarvo::sim::FrameAssembler::Output> outputs;
  assembler.Push(std::span<const uint8_t>(data, size), outputs);
  for (const auto& output : outputs) {
    if (output.bytes.size() > tarvo::sim::FrameAssembler::kCapacity) {
      __builtin_trap();
    }
    if (output.event == tarvo::sim::FrameAssembler::Event::kFrame) {
      if (output.bytes.empty() || output.bytes.front() != tarvo::protocol::kStartByte) {
        __builtin_trap();
      }
      encoder.Respond(output.bytes);
    }
  }
  return 0;
}
