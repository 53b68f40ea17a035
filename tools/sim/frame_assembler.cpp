#include "tools/sim/frame_assembler.h"

namespace tarvo::sim {

void FrameAssembler::Push(std::span<const uint8_t> bytes, std::vector<Output>& out) {
  using Step = protocol::FrameReader::Step;
  for (const uint8_t byte : bytes) {
    const Step step = reader_.Push(byte);
    if (step == Step::kFrame) {
      out.push_back({Event::kFrame, {reader_.Frame().begin(), reader_.Frame().end()}});
    } else if (step == Step::kInterrupted) {
      out.push_back({Event::kInterrupted, {reader_.Frame().begin(), reader_.Frame().end()}});
    } else if (step == Step::kOverflow) {
      out.push_back({Event::kOverflow, {}});
    }
  }
}

void FrameAssembler::Reset() {
  reader_.Reset();
}

}  // namespace tarvo::sim
