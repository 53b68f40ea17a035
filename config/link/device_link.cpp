#include "config/link/device_link.h"

#include <array>
#include <thread>

#include "config/link/link_messages.h"
#include "protocol/messages.h"
#include "protocol/wire.h"

namespace tarvo::link {

DeviceLink::DeviceLink(MessageSink& messages, FrameLog* frame_log, LineProfile profile)
    : messages_(messages),
      profile_(std::move(profile)),
      serial_(frame_log),
      tcp_(messages, frame_log),
      speed_(profile_.Speed) {
  SetTimings(LinkTimings{});
}

DeviceLink::~DeviceLink() {
  CloseLink();
}

void DeviceLink::Configure(std::string_view port_name, std::string_view host, std::string_view tcp_port,
                           int speed_index, int read_ack) {
  port_name_ = std::string(port_name);
  host_ = std::string(host);
  tcp_port_ = std::string(tcp_port);
  speed_ = BaudForSpeedIndex(speed_index);
  read_ack_ = read_ack;
}

void DeviceLink::SetTimings(const LinkTimings& timings) {
  timings_ = timings;
  serial_.SetSilenceLimit(timings.serial_silence);
  tcp_.SetFrameWait(timings.tcp_frame_wait);
}

int DeviceLink::OpenLink() {
  CloseLink();
  if (port_name_ == kTcpPortName) {
    use_tcp_ = true;
    tcp_.OpenConnection(host_, host_, ProfileNumber(tcp_port_));
    open_ = true;
    return 0;
  }
  use_tcp_ = false;
  serial_.SetLineProfile(profile_);
  serial_.SetPort(port_name_, speed_);
  open_ = serial_.OpenPort() == 0;
  return open_ ? 0 : -1;
}

int DeviceLink::CloseLink() {
  if (use_tcp_) {
    tcp_.CloseConnection();
  } else {
    serial_.ClosePort();
  }
  open_ = false;
  return 0;
}

void DeviceLink::Fail(const std::string& text) {
  messages_.ShowWarning(text);
  CloseLink();
}

int DeviceLink::SendCommand(std::string_view command_text) {
  const bool connected = use_tcp_ ? tcp_.IsConnected() : serial_.IsOpen();
  if (!open_ || !connected || frames_.BuildFrame(command_text) != 0) {
    Fail(TimeoutText());
    return -1;
  }
  std::array<uint8_t, SerialChannel::kReadCapacity> acknowledgement{};
  size_t length = 0;
  int received = 0;
  if (use_tcp_) {
    tcp_.SendFrame(frames_.Wire());
    received = tcp_.TakeFrame(acknowledgement, length);
  } else {
    serial_.WriteFrame(frames_.Wire());
    if (read_ack_ == 0) {
      std::this_thread::sleep_for(timings_.pause_without_ack);
      return 0;
    }
    received = serial_.ReadFrame(acknowledgement, length);
    // The code is read but, as on every encoder so far, not acted upon: a
    // refused command shows when its answer is missing.
    protocol::CheckAcknowledgement(std::span<const uint8_t>(acknowledgement.data(), length));
  }
  if (received != 0) {
    Fail(TimeoutText());
    return -1;
  }
  return 0;
}

int DeviceLink::Receive() {
  answer_ = {};
  const bool connected = use_tcp_ ? tcp_.IsConnected() : serial_.IsOpen();
  if (!open_ || !connected) {
    return -1;
  }
  std::array<uint8_t, SerialChannel::kReadCapacity> received{};
  size_t length = 0;
  const int result = use_tcp_ ? tcp_.TakeFrame(received, length) : serial_.ReadFrame(received, length);
  if (result != 0) {
    return -1;
  }
  // A frame without stop byte (a serial read cut at its capacity) is kept as
  // it came, so its bytes can still be looked at.
  const auto unstuffed = frames_.Receive(std::span<const uint8_t>(received.data(), length));
  answer_ = frames_.Wire().first(unstuffed.value_or(frames_.Wire().size()));
  return 0;
}

int DeviceLink::ReceiveAnswer() {
  return Receive();
}

void DeviceLink::ReportMissingAnswer() {
  answer_error_ = -1;
  Fail(TimeoutText());
}

bool DeviceLink::TakeAnswer(uint8_t element, size_t needed) {
  answer_error_ = 0;
  if (Receive() != 0 || answer_.size() <= protocol::answer::kElement) {
    ReportMissingAnswer();
    return false;
  }
  const uint8_t received = answer_[protocol::answer::kElement];
  if (received != element) {
    answer_error_ = -1;
    Fail(WrongAnswerText(received, element));
    return false;
  }
  // A frame too short to hold the value is no usable answer either.
  if (answer_.size() < needed) {
    ReportMissingAnswer();
    return false;
  }
  return true;
}

int DeviceLink::ReadAnswerByte(uint8_t element) {
  return ReadAnswerByteAt(element,
                          short_form_ ? protocol::answer::kShortFormValue : protocol::answer::kLongFormValue);
}

int DeviceLink::ReadAnswerByteAt(uint8_t element, size_t position) {
  if (!TakeAnswer(element, position + 1)) {
    return -1;
  }
  return protocol::DecodeByte(answer_[position]);
}

int DeviceLink::ReadAnswerWord(uint8_t element, size_t offset) {
  const size_t position = protocol::answer::kLongFormValue + offset;
  if (!TakeAnswer(element, position + 2)) {
    return -1;
  }
  return protocol::DecodeU16(answer_.subspan(position).first<2>());
}

double DeviceLink::ReadAnswerFloat(uint8_t element, size_t offset) {
  const size_t position =
      (short_form_ ? protocol::answer::kShortFormValue : protocol::answer::kLongFormValue) + offset;
  if (!TakeAnswer(element, position + 4)) {
    return -1.0;
  }
  return protocol::DecodeFloat(answer_.subspan(position).first<4>());
}

}  // namespace tarvo::link
