// Cuts a received byte stream into frames, the way the encoder's receiver
// does: bytes outside a frame are line noise and dropped, a start byte opens
// a frame, a stop byte closes it. The buffer is bounded; a frame that does
// not end in time is reported once and the rest of it is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/frame.h"
#include "protocol/frame_reader.h"

namespace tarvo::sim {

class FrameAssembler {
 public:
  enum class Event {
    kFrame,        // bytes hold one frame from start to stop byte, as on the wire
    kOverflow,     // kCapacity bytes came without a stop byte
    kInterrupted,  // a start byte came before the stop byte; bytes hold the cut frame
  };
  struct Output {
    Event event;
    std::vector<uint8_t> bytes;
  };

  // No stuffed frame of 255 message bytes comes near this.
  static constexpr size_t kCapacity = protocol::kWireCapacity;

  // Feeds bytes; every frame or fault they complete is appended to `out`.
  void Push(std::span<const uint8_t> bytes, std::vector<Output>& out);
  // Forgets a partial frame (the line was re-synchronised).
  void Reset();

 private:
  // A start byte always opens a new frame, as the encoder's receiver does;
  // after an overflow the rest up to the next stop or start byte is noise.
  protocol::FrameReader reader_{{.capacity = kCapacity,
                                 .start_in_frame = protocol::FrameReaderOptions::StartInFrame::kRestart,
                                 .when_full = protocol::FrameReaderOptions::WhenFull::kDropUntilBoundary,
                                 .hunt_limit = std::nullopt}};
};

}  // namespace tarvo::sim
