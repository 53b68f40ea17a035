#include "config/link/serial_channel.h"

#include <algorithm>
#include <array>
#include <thread>

#include "comlink/comm_link.h"
#include "comlink/line_control.h"
#include "comlink/line_settings.h"
#include "comlink/result_codes.h"
#include "comlink/serial_port.h"
#include "protocol/frame.h"
#include "protocol/frame_reader.h"

namespace tarvo::link {

namespace {

constexpr int kReceiveQueue = 4096;
constexpr int kTransmitQueue = 2048;
// Noise before a frame is given up on after a frame's worth of bytes; start
// bytes right after the first are the line re-synchronising; a frame without
// a stop byte ends when the buffer is full.
constexpr protocol::FrameReaderOptions kFrameReading{
    .capacity = SerialChannel::kReadCapacity,
    .start_in_frame = protocol::FrameReaderOptions::StartInFrame::kSkipRepeatedThenStore,
    .when_full = protocol::FrameReaderOptions::WhenFull::kDeliver,
    .hunt_limit = SerialChannel::kReadCapacity - 1};
constexpr std::array<int, 6> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400};

using Clock = std::chrono::steady_clock;

bool LineIsClean(comlink::CommLink& link) {
  std::uint16_t word = 0;
  return link.GetLineErrors(word) == comlink::COMLINK_OK;
}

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
  port_ = std::make_unique<comlink::SerialPort>(SerialPortNumber(port_name_), kReceiveQueue, kTransmitQueue);
  comm_link_ = std::make_unique<comlink::CommLink>(port_.get());
  if (!LineIsClean(*comm_link_)) {
    ClosePort();
    return -1;
  }

  // Binding applies 1200 8N1 at once; each setting after it is applied on its
  // own, and a value the port refuses leaves the previous one in force. The
  // second Bind makes the values now in force the ones put back at close.
  line_settings_ = std::make_unique<comlink::LineSettings>(comm_link_.get());
  line_settings_->SetBaud(static_cast<unsigned>(baud_));
  line_settings_->SetDataBits(profile_.DataBits);
  line_settings_->SetParity(profile_.Parity);
  line_settings_->SetStopBits(profile_.StopBits);
  line_settings_->Bind(comm_link_.get());
  if (!LineIsClean(*comm_link_)) {
    ClosePort();
    return -1;
  }

  line_control_ = std::make_unique<comlink::LineControl>(comm_link_.get());
  if (profile_.Handshake == kHandshakeRtsCts) {
    line_control_->SetFlow(comlink::LINE_RTS, comlink::LINE_CTS);
  } else if (profile_.Handshake == kHandshakeXonXoff) {
    line_control_->SetFlow(comlink::LINE_XONXOFF, comlink::LINE_XONXOFF);
  } else {
    line_control_->SetFlow(comlink::LINE_NONE, comlink::LINE_NONE);
  }
  if (!LineIsClean(*comm_link_)) {
    ClosePort();
    return -1;
  }

  comm_link_->FlushInput(0);
  comm_link_->FlushOutput();
  return 0;
}

int SerialChannel::ClosePort() {
  pending_begin_ = 0;
  pending_end_ = 0;
  line_control_.reset();
  line_settings_.reset();
  comm_link_.reset();
  port_.reset();
  return 0;
}

int SerialChannel::WriteFrame(std::span<const uint8_t> frame) {
  if (!IsOpen()) {
    return -1;
  }
  size_t sent = 0;
  int refusals = 0;
  while (sent < frame.size()) {
    const int accepted = comm_link_->Write(frame.data() + sent, static_cast<int>(frame.size() - sent));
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
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(quiet_since + silence_limit_ - Clock::now()).count();
    // Sleeping until input arrives comes first: a frame is read right after
    // its command went out, when nothing is there yet, and asking the port
    // for its queue would only cost calls. A cancellable wait sleeps in
    // slices, since nothing can wake the port's wait from outside.
    const auto slice =
        cancel_.stop_possible() ? std::min<decltype(left)>(left, kCancelPollSlice.count()) : left;
    const int ready = left > 0 ? comm_link_->WaitReadable(static_cast<int>(slice)) : 1;
    if (ready < 0) {
      return -1;
    }
    if (ready > 0) {
      // One call takes whatever the port has queued: at 38400 baud a frame
      // is there in a few milliseconds, and reading it byte by byte cost
      // more than the line itself.
      const int got = port_->Read(pending_.data(), static_cast<int>(pending_.size()));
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
