#include "config/link/serial_channel.h"

#include <algorithm>
#include <array>
#include <thread>

#include "comlink/comm_link.h"
#include "comlink/serial_port.h"
#include "protocol/frame.h"
#include "protocol/frame_reader.h"

namespace tarvo::link {

namespace {

// Noise before a frame is given up on after a frame's worth of bytes; start
// bytes right after the first are the line re-synchronising; a frame without
// a stop byte ends when the buffer is full.
constexpr protocol::FrameReaderOptions kFrameReading =
    protocol::SerialLineReading(SerialChannel::kReadCapacity);
constexpr std::array<int, 6> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400};

using Clock = std::chrono::steady_clock;

}  // namespace

int BaudForSpeedIndex(int speed_index) {
  if (speed_index < 0 || speed_index >= static_cast<int>(kBaudRates.size())) {
    return 0;
  }
  return kBaudRates[static_cast<size_t>(speed_index)];
}

SerialChannel::SerialChannel(FrameLog* log) : log_(log) {}

SerialChannel::~SerialChannel() {
  ClosePort();
}

void SerialChannel::SetPort(std::string_view port_name, int baud) {
  port_name_ = std::string(port_name);
  baud_ = baud;
}

int SerialChannel::OpenPort() {
  ClosePort();
  if (baud_ <= 0) {
    return -1;
  }
  const comlink::LineParameters line{.baud = static_cast<unsigned>(baud_),
                                     .data_bits = profile_.DataBits,
                                     .parity = profile_.Parity,
                                     .stop_bits = profile_.StopBits,
                                     .flow = ProfileFlow(profile_.Handshake)};
  return session_.Open(SerialPortNumber(port_name_), line);
}

int SerialChannel::ClosePort() {
  pending_begin_ = 0;
  pending_end_ = 0;
  session_.Close();
  return 0;
}

int SerialChannel::WriteFrame(std::span<const uint8_t> frame) {
  if (!IsOpen()) {
    return -1;
  }
  size_t sent = 0;
  int refusals = 0;
  while (sent < frame.size()) {
    const int accepted = session_.Link()->Write(frame.data() + sent, static_cast<int>(frame.size() - sent));
    if (accepted > 0) {
      sent += static_cast<size_t>(accepted);
    }
    if (sent < frame.size()) {
      if (++refusals > kMaxWriteRefusals) {
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (log_ != nullptr) {
    log_->LogFrame(FrameDirection::kSent, frame);
  }
  return 0;
}

int SerialChannel::FillPending(Clock::time_point& quiet_since) {
  for (;;) {
    auto wait_end = quiet_since + silence_limit_;
    if (exchange_deadline_) {
      // Strict: bytes still streaming in at the deadline do not extend it.
      if (Clock::now() >= *exchange_deadline_) {
        return -1;
      }
      wait_end = std::min(wait_end, *exchange_deadline_);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wait_end - Clock::now()).count();
    // Sleeping until input arrives comes first: a frame is read right after
    // its command went out, when nothing is there yet, and asking the port
    // for its queue would only cost calls. A cancellable wait sleeps in
    // slices, since nothing can wake the port's wait from outside.
    const auto slice =
        cancel_.stop_possible() ? std::min<decltype(left)>(left, kCancelPollSlice.count()) : left;
    const int ready = left > 0 ? session_.Link()->WaitReadable(static_cast<int>(slice)) : 1;
    if (ready < 0) {
      return -1;
    }
    if (ready > 0) {
      // One call takes whatever the port has queued: at 38400 baud a frame
      // is there in a few milliseconds, and reading it byte by byte cost
      // more than the line itself.
      const int got = session_.Port()->Read(pending_.data(), static_cast<int>(pending_.size()));
      if (got > 0) {
        pending_begin_ = 0;
        pending_end_ = static_cast<size_t>(got);
        quiet_since = Clock::now();
        return 0;
      }
    }
    if (left <= 0 || cancel_.stop_requested()) {
      return -1;
    }
  }
}

int SerialChannel::ReadFrame(std::span<uint8_t> buffer, size_t& length) {
  length = 0;
  if (!IsOpen() || buffer.size() < kReadCapacity) {
    return -1;
  }
  auto quiet_since = Clock::now();
  protocol::FrameReader reader(kFrameReading);
  for (;;) {
    if (pending_begin_ == pending_end_ && FillPending(quiet_since) != 0) {
      return -1;
    }
    // Bytes after the frame's end stay pending for the next read: the
    // answer often arrives in the same chunk as the acknowledgement.
    const auto step = reader.Push(pending_[pending_begin_++]);
    if (step == protocol::FrameReader::Step::kHuntFailed) {
      return -1;
    }
    if (step == protocol::FrameReader::Step::kFrame) {
      break;
    }
  }
  const auto frame = reader.Frame();
  std::copy(frame.begin(), frame.end(), buffer.begin());
  length = frame.size();
  if (log_ != nullptr) {
    log_->LogFrame(FrameDirection::kReceived, buffer.first(length));
  }
  return 0;
}

}  // namespace tarvo::link
