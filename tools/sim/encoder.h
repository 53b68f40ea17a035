// The simulated encoder: takes one received frame, checks it as the encoder
// does, applies it to the state and answers with the frames the encoder would
// send back. Transports (TcpServer, SerialServer) feed it; tests may call it
// directly without any socket.
//
// Replies: every command gets an acknowledgement frame (element 0x18, the
// code, the command's SQC), and a request then gets its answer frame. Both
// carry the command's address and SQC in their header. Answer layouts, with
// positions counted in the unstuffed frame (element code at 5):
//
//   long-form read     2D MEL 4D 49 id preset value...      value at 11
//   0x42 with sub      2D 09 4D 49 42 preset f f f f sub    float at 11, sub at 15
//   0xD1/0xD3 w. sub   2D MEL 4D 49 id preset sub value...  value at 12
//   short-form read    2D MEL 4D 49 id value...             value at 10
//   memory read        2D 0B 4D 49 02 a a a a v v v v       address at 10-13, the
//                      status as a 32-bit value, most significant byte first, at
//                      14-17 (so the status byte itself is at 17)
//   dynamic values     2D MEL 4D 49 20|21 f f f f ...       floats from 10
//   port mode / speed  3B|3C port value                     port at 6, value at 7
//   clock              0D yy mm dd hh mi ss cc offset       6 to 13, hundredths at 12
//
// MEL is always the number of bytes after it. Floats go least significant
// byte first, 16-bit values most significant first.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "tools/sim/encoder_state.h"
#include "tools/sim/faults.h"

namespace tarvo::sim {

using Bytes = std::vector<uint8_t>;

// Acknowledgement codes, after the list of the UECP standard.
namespace ack {
inline constexpr uint8_t kOk = 0;
inline constexpr uint8_t kCrcError = 1;
inline constexpr uint8_t kUnknownMessage = 3;
inline constexpr uint8_t kOutOfRange = 6;
inline constexpr uint8_t kElementLength = 7;  // the message has the wrong length for its element
inline constexpr uint8_t kFieldLength = 8;    // MFL disagrees with the frame, or is 0
inline constexpr uint8_t kEndMissing = 10;    // no stop byte
inline constexpr uint8_t kBufferOverflow = 11;
inline constexpr uint8_t kBadStuffing = 12;
inline constexpr uint8_t kUnexpectedEnd = 13;  // a new start byte cut the frame
}  // namespace ack

struct EncoderOptions {
  EncoderState state = EncoderState::Defaults();
  bool acknowledge = true;  // false: no acknowledgement frames at all, not even negative ones
  // Each reply frame waits this long after the previous event (the
  // acknowledgement after the command, the answer after the acknowledgement).
  std::chrono::milliseconds reply_delay{0};
  FaultPlan faults;
  // Non-zero: simulated time advances by this much per command received, so
  // readings and the clock no longer depend on the wall clock.
  std::chrono::milliseconds time_step{0};
  // When set, the simulated time since start (overrides time_step). Called
  // with the encoder's lock held: it must not call back into the encoder.
  std::function<std::chrono::milliseconds()> elapsed;
};

// What the encoder sends back for one command. Frames are stuffed and ready
// for the wire; an empty vector means the frame is not sent.
struct Reply {
  int command = 0;  // number of the command since start, from 1
  Bytes garbage;    // noise before the frames (fault injection)
  Bytes acknowledgement;
  Bytes answer;

  // The non-empty parts in the order they go out: garbage, acknowledgement, answer.
  std::vector<Bytes> Blocks() const;
};

// Thread-safe: transports call Respond from their threads while tests read
// and change the state from theirs.
class Encoder {
 public:
  explicit Encoder(EncoderOptions options = {});

  // One received frame from start to stop byte, stuffed, as on the wire.
  // Never fails: anything that is not a valid command gets a negative
  // acknowledgement (see namespace ack).
  Reply Respond(std::span<const uint8_t> wire_frame);
  // A frame the receiver could not assemble (overflow, cut off): counts as a
  // command and is answered with a negative acknowledgement `code`.
  Reply Reject(uint8_t code);
  // Respond(...).Blocks().
  std::vector<Bytes> HandleFrame(std::span<const uint8_t> wire_frame);

  // The state with the clock as it reads now.
  EncoderState State() const;
  // Replaces the state; the clock runs on from state.clock.
  void SetState(const EncoderState& state);
  // Changes the state in place under the lock (the clock field holds the
  // current reading; a changed clock runs on from the new value).
  void Modify(const std::function<void(EncoderState&)>& change);

  ClockReading Clock() const;
  std::array<double, kReadingCount> Readings() const;
  std::chrono::milliseconds Elapsed() const;
  int CommandCount() const;
  // Commands that changed a setting, the clock or a port: a test sees how
  // many elements a client sent, not only how many frames.
  int WriteCount() const;

  void SetAcknowledge(bool on);
  void SetFaults(FaultPlan plan);
  FaultPlan Faults() const;
  void SetReplyDelay(std::chrono::milliseconds delay);
  std::chrono::milliseconds ReplyDelay() const;

 private:
  struct Outcome {
    uint8_t code = ack::kOk;
    Bytes answer;  // the answer message, empty for a command without answer
  };

  Outcome Dispatch(std::span<const uint8_t> message);
  Outcome Manufacturer(std::span<const uint8_t> message);
  Outcome PresetParameter(uint8_t id, std::span<const uint8_t> data);
  Outcome DeviceParameter(uint8_t id, std::span<const uint8_t> data);
  Outcome Request(std::span<const uint8_t> message);
  Outcome SetPort(std::span<const uint8_t> message);
  Outcome SetClock(std::span<const uint8_t> message);

  Reply Finish(int command, uint16_t address, uint8_t sequence, Outcome outcome);
  std::chrono::milliseconds ElapsedLocked() const;
  ClockReading ClockLocked() const;

  mutable std::mutex mutex_;
  EncoderState state_;
  std::chrono::milliseconds clock_set_at_{0};
  bool acknowledge_;
  std::chrono::milliseconds reply_delay_;
  FaultPlan faults_;
  std::chrono::milliseconds time_step_;
  std::function<std::chrono::milliseconds()> elapsed_;
  std::chrono::steady_clock::time_point started_;
  int commands_ = 0;
  int writes_ = 0;
};

}  // namespace tarvo::sim
