// Cutting received bytes into frames, one byte at a time: hunting for the
// start byte, collecting up to the stop byte, bounding the length. The
// receivers of both programs and of the simulator differ on purpose in what
// they do with a start byte inside a frame, with a frame too long for their
// buffer and with noise before a frame; those differences are the options.
// Timing stays with each transport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/frame.h"

namespace tarvo::protocol {

struct FrameReaderOptions {
  // What a start byte inside a frame means.
  enum class StartInFrame {
    kStore,                  // a data byte like any other (TCP splitter)
    kSkipRepeatedThenStore,  // those right after the first are the line re-synchronising,
                             // later ones are data (serial channel, setup link)
    kRestart,                // a new frame; the cut one is reported (simulator)
  };
  // What happens when `capacity` bytes came without a stop byte.
  enum class WhenFull {
    kDeliver,            // the full buffer is the frame (serial channel, setup link)
    kDropAndHunt,        // dropped; the next byte may already start a frame (TCP splitter)
    kDropUntilBoundary,  // reported once, then bytes up to the next stop or start byte dropped (simulator)
  };

  std::size_t capacity = kWireCapacity;
  StartInFrame start_in_frame = StartInFrame::kStore;
  WhenFull when_full = WhenFull::kDropAndHunt;
  // Bytes before a start byte that are passed over before giving up; none:
  // no limit.
  std::optional<std::size_t> hunt_limit;
};

// How both programs' serial links read a frame from a line that may carry
// noise: repeated start bytes are the line re-synchronising, a full buffer
// is the frame, and a hunt gives up after one buffer of bytes without a start.
constexpr FrameReaderOptions SerialLineReading(std::size_t capacity) {
  return {.capacity = capacity,
          .start_in_frame = FrameReaderOptions::StartInFrame::kSkipRepeatedThenStore,
          .when_full = FrameReaderOptions::WhenFull::kDeliver,
          .hunt_limit = capacity - 1};
}

class FrameReader {
 public:
  enum class Step {
    kMore,         // nothing complete yet
    kFrame,        // Frame() holds one frame, start to stop byte (or a full buffer)
    kHuntFailed,   // hunt_limit bytes came without a start byte; the hunt starts anew
    kOverflow,     // capacity bytes came without a stop byte (kDropUntilBoundary)
    kInterrupted,  // a start byte cut the frame in Frame(); the new frame is under way (kRestart)
  };

  explicit FrameReader(FrameReaderOptions options = {});

  Step Push(std::uint8_t byte);
  // The frame of the last kFrame or kInterrupted step, until the next Push.
  std::span<const std::uint8_t> Frame() const { return completed_; }
  // Forgets a partial frame and the bytes hunted so far.
  void Reset();

 private:
  enum class State { kHunting, kAfterStart, kInFrame, kDropping };

  void Begin();

  FrameReaderOptions options_;
  State state_ = State::kHunting;
  std::size_t hunted_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> completed_;
};

}  // namespace tarvo::protocol
