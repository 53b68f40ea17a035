#include "tools/sim/frame_assembler.h"

namespace tarvo::sim {

void FrameAssembler::Push(std::span<const uint8_t> bytes, std::vector<Output>& out) {
  for (const uint8_t byte : bytes) {
    if (byte == protocol::kStartByte) {
      if (in_frame_) {
        out.push_back({Event::kInterrupted, buffer_});
      }
      buffer_.clear();
      buffer_.push_back(byte);
      in_frame_ = true;
      discarding_ = false;
      continue;
    }
    if (discarding_) {
      if (byte == protocol::kStopByte) {
        discarding_ = false;
      }
      continue;
    }
    if (!in_frame_) {
      continue;
    }
    buffer_.push_back(byte);
    if (byte == protocol::kStopByte) {
      out.push_back({Event::kFrame, buffer_});
      buffer_.clear();
      in_frame_ = false;
    } else if (buffer_.size() >= kCapacity) {
      out.push_back({Event::kOverflow, {}});
      buffer_.clear();
      in_frame_ = false;
      discarding_ = true;
    }
  }
}

void FrameAssembler::Reset() {
  buffer_.clear();
  in_frame_ = false;
  discarding_ = false;
}

}  // namespace tarvo::sim
