#include "protocol/frame_reader.h"

#include <utility>

namespace tarvo::protocol {

using StartInFrame = FrameReaderOptions::StartInFrame;
using WhenFull = FrameReaderOptions::WhenFull;

FrameReader::FrameReader(FrameReaderOptions options) : options_(options) {
  buffer_.reserve(options_.capacity);
}

void FrameReader::Reset() {
  state_ = State::kHunting;
  hunted_ = 0;
  buffer_.clear();
}

void FrameReader::Begin() {
  buffer_.clear();
  buffer_.push_back(kStartByte);
  state_ = State::kAfterStart;
  hunted_ = 0;
}

FrameReader::Step FrameReader::Push(std::uint8_t byte) {
  completed_.clear();
  switch (state_) {
    case State::kHunting:
      if (byte == kStartByte) {
        Begin();
        return Step::kMore;
      }
      if (options_.hunt_limit && ++hunted_ > *options_.hunt_limit) {
        hunted_ = 0;
        return Step::kHuntFailed;
      }
      return Step::kMore;
    case State::kDropping:
      if (byte == kStartByte) {
        Begin();
      } else if (byte == kStopByte) {
        state_ = State::kHunting;
      }
      return Step::kMore;
    case State::kAfterStart:
    case State::kInFrame:
      break;
  }

  if (byte == kStartByte) {
    if (options_.start_in_frame == StartInFrame::kRestart) {
      completed_ = std::move(buffer_);
      Begin();
      return Step::kInterrupted;
    }
    if (options_.start_in_frame == StartInFrame::kSkipRepeatedThenStore && state_ == State::kAfterStart) {
      return Step::kMore;
    }
  }
  if (buffer_.size() == options_.capacity && options_.when_full == WhenFull::kDropAndHunt) {
    // Too long for any frame: this byte may begin the next one.
    Reset();
    if (byte == kStartByte) {
      Begin();
    }
    return Step::kMore;
  }
  state_ = State::kInFrame;
  buffer_.push_back(byte);
  if (byte == kStopByte ||
      (buffer_.size() == options_.capacity && options_.when_full == WhenFull::kDeliver)) {
    completed_ = std::move(buffer_);
    Reset();
    return Step::kFrame;
  }
  if (buffer_.size() == options_.capacity && options_.when_full == WhenFull::kDropUntilBoundary) {
    buffer_.clear();
    state_ = State::kDropping;
    return Step::kOverflow;
  }
  return Step::kMore;
}

}  // namespace tarvo::protocol
