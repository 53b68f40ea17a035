// The setup program's connection to the encoder: a serial port opened with
// the stored port settings, and two operations that write one stuffed frame
// byte by byte and read one frame back, with the program's own slow timing
// (the encoder's setup interface takes one byte per 10 ms). Frames are logged
// by the callers, not here.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>

#include "comlink/port_session.h"
#include "protocol/frame.h"
#include "setup/settings.h"

namespace tarvo::setup {

// The link's waits. The defaults are the program's; tests shorten them.
struct LinkTiming {
  std::chrono::milliseconds byte_pause{10};  // after every byte, and before handing a refused one again
  int refusal_limit = 300;                   // refused bytes per frame before the write fails
  std::chrono::milliseconds settle{500};     // after opening, before the port is used
  std::chrono::milliseconds poll{10};        // one empty poll of the receive queue while reading
  int read_char_timeout_ms = 500;            // for a byte the receive queue says is waiting
};

// A received frame never exceeds this: the read stops there, stop byte or not.
inline constexpr size_t kReadCapacity = protocol::kFrameCapacity;

class SetupLink {
 public:
  // `cancel` (may be null) cuts every wait short when it becomes true: the
  // operation under way then fails as if the encoder had gone silent.
  explicit SetupLink(LinkSettings settings, LinkTiming timing = {},
                     const std::atomic<bool>* cancel = nullptr);
  // Releases the port if the owner forgot ClosePort.
  ~SetupLink();
  SetupLink(const SetupLink&) = delete;
  SetupLink& operator=(const SetupLink&) = delete;

  const LinkSettings& Settings() const { return settings_; }
  // Takes effect at the next OpenPort (the connection test tries speeds).
  void SetSpeed(int32_t speed) { settings_.speed = speed; }

  // Opens the port by its name, applies speed, data bits, parity and stop
  // bits, then the handshake, empties both queues and lets the line settle.
  // 0 when open; -1 when the port is missing, in use or refuses a setting
  // (or the wait was cancelled), and then nothing stays open.
  int OpenPort();
  // Puts back flow control and line parameters and releases the port; safe
  // to call when nothing is open.
  void ClosePort();
  bool IsOpen() const { return session_.IsOpen(); }

  // Hands the frame over byte by byte, pausing after each. A byte the
  // transmit queue refuses is offered again after a pause; more than 300
  // refusals in one frame fail it. 0, or -1 (also when not open).
  int WriteFrame(std::span<const uint8_t> frame);

  // Reads one frame into `buffer` (at least kReadCapacity bytes): skips bytes
  // before the start byte (failing after 764 of them), drops further FE that
  // directly follow it, and ends at the stop byte or after kReadCapacity
  // bytes. Fails with -1 when the line stays silent longer than the ACK
  // time-out, or when no frame is complete by ReadLimit() after the read
  // began, however many stray bytes came meanwhile; `length` is then 0. On success 0 and `length` counts the
  // stop byte.
  int ReadFrame(std::span<uint8_t> buffer, size_t& length);
  // Longest one ReadFrame takes: the ACK time-out, then the longest frame
  // at the port's speed.
  std::chrono::milliseconds ReadLimit() const;

 private:
  bool Pause(std::chrono::milliseconds duration) const;
  bool Cancelled() const { return cancel_ != nullptr && cancel_->load(); }
  bool SilenceExceeded(int idle_polls) const;
  bool PollOnce();
  int ReadByte();

  LinkSettings settings_;
  LinkTiming timing_;
  const std::atomic<bool>* cancel_;
  comlink::PortSession session_;
};

}  // namespace tarvo::setup
