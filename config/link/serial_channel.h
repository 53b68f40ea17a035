// Moves whole UECP frames over a serial port through the comlink library.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "comlink/port_names.h"
#include "comlink/port_session.h"
#include "config/link/line_profile.h"
#include "config/link/link_timings.h"
#include "protocol/frame.h"
#include "protocol/reporting.h"

namespace tarvo::link {

// The comlink port number of a port name (comlink::PortNumberFromName).
inline int SerialPortNumber(std::string_view port_name) {
  return comlink::PortNumberFromName(port_name);
}
using comlink::kNoSuchPort;

// Baud rate of a speed index 0 ... 5 (1200 ... 38400); 0 for any other index.
int BaudForSpeedIndex(int speed_index);

class SerialChannel {
 public:
  // Longest frame ReadFrame stores.
  static constexpr size_t kReadCapacity = protocol::kFrameCapacity;
  // Bytes taken from the port in one read.
  static constexpr size_t kPendingCapacity = 1024;
  // Transmit refusals tolerated for one frame before WriteFrame gives up.
  static constexpr int kMaxWriteRefusals = 300;

  // `log` (may be null) receives every frame written and read.
  explicit SerialChannel(FrameLog* log = nullptr);
  ~SerialChannel();
  SerialChannel(const SerialChannel&) = delete;
  SerialChannel& operator=(const SerialChannel&) = delete;

  void SetLineProfile(const LineProfile& profile) { profile_ = profile; }
  // The port name and speed the link chose; a speed of 0 makes OpenPort fail.
  void SetPort(std::string_view port_name, int baud);
  void SetSilenceLimit(std::chrono::milliseconds limit) { silence_limit_ = limit; }
  // The moment the exchange under way must be over: reads give up then,
  // however recently a byte came. Without one (the default) only the
  // silence limit ends a read.
  void SetExchangeDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    exchange_deadline_ = deadline;
  }
  // Once `cancel` is stopped, a read waiting for bytes gives up within
  // kCancelPollSlice; bytes already queued are still read. Writes are never
  // cut short, so a frame always leaves whole.
  void SetCancel(std::stop_token cancel) { cancel_ = std::move(cancel); }

  // 0 when the port is open and carries the speed, data bits, parity, stop
  // bits and flow control asked for (as far as the port accepts them) with
  // both queues empty; -1 on any failure, with nothing left open. Shows
  // nothing. An open channel is closed first.
  int OpenPort();
  // Puts back what the port had before and releases it; 0, also when closed.
  int ClosePort();
  bool IsOpen() const { return session_.IsOpen(); }

  // Hands the frame to the transmit queue; 0, or -1 when the channel is not
  // open or the port refused bytes more than kMaxWriteRefusals times (a
  // refusal waits a millisecond for the queue to drain). Logs the frame as
  // sent on success only.
  int WriteFrame(std::span<const uint8_t> frame);

  // Reads one frame into `buffer` (at least kReadCapacity bytes): bytes
  // before a start byte are skipped, start bytes repeated right after the
  // first are dropped, and the frame ends with its stop byte or after
  // kReadCapacity bytes. Answers 0 with `length` set, or -1 when the line
  // stayed silent for the silence limit (or until the cancel was asked
  // for), the exchange deadline passed, more than 764 bytes came without a
  // start byte, the port failed or the channel is not open; a failed read logs nothing. Bytes are taken
  // from the port as many as are queued at a time; those after the frame
  // are kept for the next read (until the port closes), so frames that
  // arrive together are read one by one.
  int ReadFrame(std::span<uint8_t> buffer, size_t& length);

 private:
  // Reads what the port has queued into the pending bytes (which must be
  // used up), waiting while the line has been silent for less than the
  // silence limit since `quiet_since` and the exchange deadline has not
  // passed; 0, or -1 when the wait ends without a byte, the cancel is asked for while none is queued, or the
  // port fails.
  int FillPending(std::chrono::steady_clock::time_point& quiet_since);

  FrameLog* log_;
  LineProfile profile_;
  std::string port_name_ = "COM2";
  int baud_ = 9600;
  std::chrono::milliseconds silence_limit_ = LinkTimings{}.serial_silence;
  std::optional<std::chrono::steady_clock::time_point> exchange_deadline_;
  std::stop_token cancel_;
  comlink::PortSession session_;
  // Bytes read from the port and not yet cut into frames; dropped at close.
  std::array<uint8_t, kPendingCapacity> pending_{};
  size_t pending_begin_ = 0;
  size_t pending_end_ = 0;
};

}  // namespace tarvo::link
