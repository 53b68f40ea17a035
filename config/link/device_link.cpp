#include "config/link/device_link.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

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

DeviceLink::DeviceLink(const ConnectionSettings& connection, LineProfile profile, const LinkTimings& timings,
                       MessageSink& messages, FrameLog* frame_log)
    : DeviceLink(messages, frame_log, std::move(profile)) {
  SetTimings(timings);
  Configure(connection.PortName, connection.IpAddress, connection.TcpPort, connection.SpeedIndex,
            connection.ReadAck);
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

void DeviceLink::SetCancel(std::stop_token cancel, CancelReach reach) {
  cancel_ = cancel;
  // Between exchanges only SendCommand and a TCP connect (no exchange yet)
  // look at it; the waits for frames run their course, bounded by the
  // timings.
  if (reach == CancelReach::kBetweenExchanges) {
    tcp_.SetConnectCancel(cancel);
    cancel = {};
  } else {
    tcp_.SetConnectCancel({});
  }
  serial_.SetCancel(cancel);
  tcp_.SetCancel(std::move(cancel));
}

bool DeviceLink::TakeLock() {
  ConnectionSettings connection;
  connection.PortName = port_name_;
  connection.IpAddress = host_;
  connection.TcpPort = tcp_port_;
  const std::string name = LockNameOf(connection);
  if (name.empty()) {
    return true;  // no device: the open fails and says so
  }
  lock_ = ConnectionLock(LockFolder(), name, timings_.lock_wait, cancel_, lock_wait_notice_,
                         [this](const std::filesystem::path& folder, int error) {
                           messages_.ShowWarning(NoLockFolderText(folder.string(), error));
                         });
  switch (lock_.outcome()) {
    case LockOutcome::kHeld:
    case LockOutcome::kUnlocked:
      return true;
    case LockOutcome::kCancelled:
      Note(Fault::kCancelled, {});
      return false;
    case LockOutcome::kBusy:
      break;
  }
  const std::string busy =
      BusyText(connection.UsesTcp() ? host_ + ":" + tcp_port_ : port_name_, lock_.holder());
  messages_.ShowWarning(busy);
  Note(Fault::kBusy, busy);
  return false;
}

int DeviceLink::OpenLink() {
  CloseLink();
  failure_ = {};
  if (!TakeLock()) {
    return -1;
  }
  if (port_name_ == kTcpPortName) {
    use_tcp_ = true;
    const int port = ProfileNumber(tcp_port_);
    // The channel has shown the refusal; a connect given up on the cancel
    // is left to the exchange that finds no connection.
    if (tcp_.OpenConnection(host_, host_, port) != 0 && !cancel_.stop_requested()) {
      Note(Fault::kNoConnection, NoConnectionText(host_, host_, port));
    }
    open_ = true;
    return 0;
  }
  use_tcp_ = false;
  serial_.SetLineProfile(profile_);
  serial_.SetPort(port_name_, speed_);
  open_ = serial_.OpenPort() == 0;
  if (!open_ && cancel_.stop_requested()) {
    Note(Fault::kCancelled, {});
  } else if (!open_) {
    Note(Fault::kCannotOpen, CannotOpenText(port_name_));
  }
  return open_ ? 0 : -1;
}

int DeviceLink::CloseLink() {
  if (use_tcp_) {
    tcp_.CloseConnection();
  } else {
    serial_.ClosePort();
  }
  open_ = false;
  lock_.Release();
  return 0;
}

void DeviceLink::Note(Fault fault, std::string text) {
  if (failure_.Ok()) {
    failure_ = Outcome(fault, std::move(text));
  }
}

void DeviceLink::Fail(Fault fault, const std::string& text) {
  // After a cancel a missing answer is the expected end, and whatever else
  // went wrong no longer matters to the user who stopped the operation.
  if (cancel_.stop_requested()) {
    Note(Fault::kCancelled, {});
  } else {
    messages_.ShowWarning(text);
    Note(fault, text);
  }
  CloseLink();
}

namespace {

// A frame that does not unstuff (no stop byte: a serial read cut at its
// capacity) or whose CRC does not match is damaged: one byte changed on the
// line would otherwise become a wrong value on disk.
bool IsDamaged(std::span<const uint8_t> unstuffed, bool unstuffed_whole) {
  return !unstuffed_whole || protocol::CheckFrameCrc(unstuffed) != 0;
}

}  // namespace

int DeviceLink::SendCommand(std::string_view command_text) {
  // A link closed by an earlier failure (or never opened) has nothing to
  // send on. A TCP link whose connection was refused is still open: its
  // frame is built, counted and logged, and the wait ends at once because no
  // connection exists that could bring an answer. After a cancel nothing
  // more goes out.
  if (cancel_.stop_requested() || !open_ || (!use_tcp_ && !serial_.IsOpen()) ||
      frames_.BuildFrame(command_text) != 0) {
    Fail(Fault::kNoAnswer, TimeoutText());
    return -1;
  }
  std::array<uint8_t, SerialChannel::kReadCapacity> acknowledgement{};
  size_t length = 0;
  int received = 0;
  if (use_tcp_) {
    tcp_.SendFrame(frames_.Wire());
    received = tcp_.TakeFrame(acknowledgement, length);
  } else {
    // The reads of this exchange end by this moment, however the line
    // behaves; the next command sets its own.
    serial_.SetExchangeDeadline(std::chrono::steady_clock::now() +
                                SerialExchangeLimit(timings_, speed_, protocol::kFrameCapacity));
    serial_.WriteFrame(frames_.Wire());
    if (read_ack_ == 0) {
      std::this_thread::sleep_for(timings_.pause_without_ack);
      return 0;
    }
    received = serial_.ReadFrame(acknowledgement, length);
  }
  if (received != 0) {
    Fail(Fault::kNoAnswer, TimeoutText());
    return -1;
  }
  // Any sound frame counts as the acknowledgement (an encoder without
  // acknowledgements sends its answer first); a damaged one, or one that
  // says the command was refused, ends the operation.
  std::array<uint8_t, SerialChannel::kReadCapacity> copy{};
  std::copy_n(acknowledgement.begin(), length, copy.begin());
  const auto unstuffed = protocol::UnstuffFrame(copy, length);
  const auto frame = std::span<const uint8_t>(copy.data(), unstuffed.value_or(length));
  if (IsDamaged(frame, unstuffed.has_value())) {
    Fail(Fault::kDamagedAnswer, DamagedAnswerText());
    return -1;
  }
  if (frame.size() > protocol::kAckCodePosition &&
      frame[protocol::answer::kElement] == protocol::element::kAcknowledgement &&
      frame[protocol::kAckCodePosition] != 0) {
    Fail(Fault::kRefused, RefusedText(frame[protocol::kAckCodePosition]));
    return -1;
  }
  return 0;
}

int DeviceLink::Receive() {
  answer_ = {};
  answer_whole_ = false;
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
  answer_whole_ = unstuffed.has_value();
  return 0;
}

int DeviceLink::ReceiveAnswer() {
  return Receive();
}

void DeviceLink::ReportMissingAnswer() {
  answer_error_ = -1;
  Fail(Fault::kNoAnswer, TimeoutText());
}

bool DeviceLink::TakeAnswer(uint8_t element, size_t needed) {
  answer_error_ = 0;
  if (Receive() != 0 || answer_.size() <= protocol::answer::kElement) {
    ReportMissingAnswer();
    return false;
  }
  // The CRC first: the element code of a damaged frame means nothing.
  if (IsDamaged(answer_, answer_whole_)) {
    answer_error_ = -1;
    Fail(Fault::kDamagedAnswer, DamagedAnswerText());
    return false;
  }
  const uint8_t received = answer_[protocol::answer::kElement];
  if (received != element) {
    answer_error_ = -1;
    Fail(Fault::kWrongAnswer, WrongAnswerText(received, element));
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

Outcome OutcomeOf(int result, const DeviceLink& used) {
  if (result == 0) {
    return {};
  }
  // Every failing operation has noted its reason on the link; one that did
  // not still failed, and is not passed off as a success.
  return used.Failure().Ok() ? Outcome(Fault::kNoAnswer, TimeoutText()) : used.Failure();
}

}  // namespace tarvo::link
