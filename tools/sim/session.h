// One connection to the simulated encoder, independent of the transport:
// received bytes go in, timed writes come out. The transports own the
// sockets and the pseudo-terminal; this class decides what to write and when
// (reply delay, split and coalesced writes, closing after n frames).
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "protocol/reporting.h"
#include "tools/sim/encoder.h"
#include "tools/sim/frame_assembler.h"

namespace tarvo::sim {

class Session {
 public:
  using Clock = std::chrono::steady_clock;

  // Pause between the pieces of a split frame, so that they leave as
  // separate TCP segments or separate bursts on a line.
  static constexpr std::chrono::milliseconds kSplitGap{5};

  // `log` (may be null) receives every frame received ("<- ") and every
  // frame or noise block written ("-> "), from the simulator's point of view.
  Session(Encoder& encoder, FrameLog* log);

  // Bytes arrived at `now`. Ignored once the session is closing.
  void Receive(std::span<const uint8_t> bytes, Clock::time_point now);
  // Forgets a partially received frame.
  void ResyncInput() { assembler_.Reset(); }

  // When the next write is due, or nothing when none is pending.
  std::optional<Clock::time_point> NextDue() const;
  // The writes due at `now`, in order; each is one write call.
  std::vector<Bytes> TakeDue(Clock::time_point now);

  // True once a close-after fault has been reached and every reply before it
  // has been written: the transport ends the connection.
  bool Finished() const { return closing_ && pending_.empty(); }
  int FramesReceived() const { return frames_received_; }

 private:
  struct Write {
    Clock::time_point due;
    Bytes bytes;
    std::vector<Bytes> log_lines;  // logged when the write goes out
  };

  void Schedule(const Reply& reply, Clock::time_point now);
  void Queue(Clock::time_point due, const Bytes& bytes, std::vector<Bytes> log_lines, int split_piece);

  Encoder& encoder_;
  FrameLog* log_;
  FrameAssembler assembler_;
  std::deque<Write> pending_;
  Clock::time_point last_due_{};
  int frames_received_ = 0;
  bool closing_ = false;
};

}  // namespace tarvo::sim
