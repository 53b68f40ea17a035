// UECP frame layer shared by both programs: building, byte stuffing, CRC and
// the acknowledgement check. A command text goes in, a stuffed frame ready for
// the wire comes out; a received frame comes in, an unstuffed frame with its
// message at position 5 comes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvo::protocol {

inline constexpr uint8_t kStartByte = 0xFE;
inline constexpr uint8_t kStopByte = 0xFF;
inline constexpr uint8_t kEscapeByte = 0xFD;

// Positions in an unstuffed frame (STA is position 0).
inline constexpr size_t kAddressPosition = 1;
inline constexpr size_t kSequencePosition = 3;
inline constexpr size_t kLengthPosition = 4;
inline constexpr size_t kMessagePosition = 5;  // the message element code
inline constexpr size_t kAckCodePosition = 6;  // code byte of an acknowledgement

inline constexpr size_t kMaxMessageLength = 255;
inline constexpr size_t kFrameCapacity = 765;  // a frame before stuffing
inline constexpr size_t kWireCapacity = 768;   // a stuffed frame, or a received one
// A received frame's stop byte is searched no further than this position.
inline constexpr size_t kStopSearchLimit = 2295;

// CRC-16/CCITT as UECP uses it: polynomial 0x1021, start 0xFFFF, no
// reflection, result inverted. Check value 0xD64E for "123456789".
uint16_t FrameCrc(std::span<const uint8_t> bytes);

// Stuffs every byte between STA and STP (FD -> FD 00, FE -> FD 01,
// FF -> FD 02); STA and STP are copied unchanged. Answers the stuffed length,
// or nothing when `out` cannot hold the result (nothing useful is written then).
std::optional<size_t> StuffFrame(std::span<const uint8_t> frame, std::span<uint8_t> out);

// Unstuffs the frame at the start of `buffer` in place (the output is never
// longer than the input). Answers the new length including STP, or nothing
// when the buffer does not start with STA or holds no STP within the first
// `length` bytes (and at most kStopSearchLimit); the buffer is then untouched.
// FD followed by a byte other than 00/01/02 is kept, and that byte is then
// handled on its own.
std::optional<size_t> UnstuffFrame(std::span<uint8_t> buffer, size_t length);

// 0 when the two bytes before STP equal the CRC of positions 1 to length - 4,
// -1 otherwise (also for a frame too short to carry a CRC).
int CheckFrameCrc(std::span<const uint8_t> unstuffed);

// Unstuffs a copy of `received` and reads a message acknowledgement: -2 when
// it is not a frame or its element code is not 0x18, -1 on a CRC mismatch,
// otherwise the acknowledgement code at position 6.
int CheckAcknowledgement(std::span<const uint8_t> received);

// Like CheckAcknowledgement, but for any element code: -2 when the input is
// not a frame, -1 on a CRC mismatch, 0 when position 5 holds `expected`, -2
// otherwise.
int CheckElement(std::span<const uint8_t> received, uint8_t expected);

// The process-wide frame counter shared by every link and thread.
// TakeSequenceNumber answers the counter's low 8 bits and advances it
// (0, 1, ..., 255, 0, ...). TakeSequenceNumberSkippingZero is the connection
// test's variant of the same counter: after 255 it continues at 1.
uint8_t TakeSequenceNumber();
uint8_t TakeSequenceNumberSkippingZero();
// Sets the counter; for tests that check the SQC of a frame.
void ResetSequenceCounter(uint32_t value = 0);

// Builds an unstuffed frame for `message` with the given header values into
// `out`. Answers the frame length, or nothing when the message exceeds 255
// bytes or `out` is too small.
std::optional<size_t> ComposeFrame(uint16_t address, uint8_t sequence, std::span<const uint8_t> message,
                                   std::span<uint8_t> out);

// The frame and wire buffers one link object owns.
class FrameBuffer {
 public:
  // Turns a command text into a stuffed frame in the wire buffer, using the
  // next sequence number. Answers 0, or -1 when the text is refused (longer
  // than 1023 characters after quote expansion, more than 255 message bytes,
  // or a quoted character with no Windows-1252 code); then no frame is built
  // and the counter does not advance.
  int BuildFrame(std::string_view command_text);

  // The frame as built, before stuffing.
  std::span<const uint8_t> Frame() const { return {frame_.data(), frame_length_}; }
  // The stuffed frame to send, or a received frame after Receive.
  std::span<const uint8_t> Wire() const { return {wire_.data(), wire_length_}; }

  // Copies a received frame into the wire buffer (at most kWireCapacity
  // bytes) and unstuffs it in place. Answers the unstuffed length, or nothing
  // when the bytes are not a frame (the wire length is then the copied count).
  std::optional<size_t> Receive(std::span<const uint8_t> received);

 private:
  std::array<uint8_t, kFrameCapacity> frame_{};
  std::array<uint8_t, kWireCapacity> wire_{};
  size_t frame_length_ = 0;
  size_t wire_length_ = 0;
};

}  // namespace tarvo::protocol
