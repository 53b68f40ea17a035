// The configuration program's conversation with one encoder for the length of
// one operation: it opens the serial or TCP transport the encoder's
// connection settings name, sends command texts as UECP frames, consumes the
// acknowledgement, reads answers and checks their element code.
//
// Every failure is shown once through the message sink, after which the link
// closes itself; the operation using it then stops. The link also keeps what
// went wrong first (Failure), so a caller learns it from the link rather
// than from what its sink was told. An exchange on a closed
// link (never opened, or closed by an earlier failure) fails at once as a
// time-out.
//
// A link can be told to stop (SetCancel). From then on no exchange starts,
// a wait for the encoder ends within tens of milliseconds, and the exchange
// it belongs to fails like any other, closing the link, but without a
// message: the user asked for it. Over a serial port an exchange (the
// command, its acknowledgement and the answer read after it) ends by
// SerialExchangeLimit from its sending, whatever stray bytes the line
// delivers meanwhile; it then fails as a time-out. A frame is never cut: what was handed to
// the line goes out whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "config/link/connection_lock.h"
#include "config/link/connection_settings.h"
#include "config/link/line_profile.h"
#include "config/link/link_timings.h"
#include "config/link/serial_channel.h"
#include "config/link/tcp_channel.h"
#include "protocol/frame.h"
#include "protocol/outcome.h"
#include "protocol/reporting.h"

namespace tarvo::link {

class DeviceLink {
 public:
  // `messages` shows the warnings; `frame_log` (may be null) receives every
  // frame exchanged; `profile` holds the program-wide serial line settings
  // (read them with LoadLineProfile for every link).
  explicit DeviceLink(MessageSink& messages, FrameLog* frame_log = nullptr, LineProfile profile = {});
  // The link of one operation on the encoder `connection` names, the way
  // every program builds it: as above, then configured and timed.
  DeviceLink(const ConnectionSettings& connection, LineProfile profile, const LinkTimings& timings,
             MessageSink& messages, FrameLog* frame_log);
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Copies the encoder's connection settings. A speed index outside 0..5
  // gives speed 0, on which the serial port does not open.
  void Configure(std::string_view port_name, std::string_view host, std::string_view tcp_port,
                 int speed_index, int read_ack);
  void SetTimings(const LinkTimings& timings);
  // How far a cancel reaches into an exchange under way.
  enum class CancelReach {
    kCutsWaits,         // the wait for the encoder ends within tens of milliseconds (a window's
                        // Abbrechen: the user watches a silent encoder)
    kBetweenExchanges,  // the exchange under way completes, answer and all; none starts after it,
                        // and a TCP connect under way (no exchange yet) is given up (the command
                        // line's Ctrl+C: nothing is left half-asked)
  };
  // The request that stops the link (see above); an empty token never does.
  // The operations hand it their notice's token.
  void SetCancel(std::stop_token cancel, CancelReach reach = CancelReach::kCutsWaits);
  bool CancelRequested() const { return cancel_.stop_requested(); }
  // True when the link's first failure since the last OpenLink was the
  // cancel (see Failure): the operation was stopped, not refused.
  bool Cancelled() const { return failure_.Cancelled(); }

  // Called once when an OpenLink starts to wait for the connection's lock
  // (see connection_lock.h), with who holds it.
  void SetLockWaitNotice(ConnectionLock::WaitNotice notice) { lock_wait_notice_ = std::move(notice); }
  // True when the last OpenLink gave up because another program kept the
  // connection for the whole wait (the message "… belegt von …" was shown).
  bool LockRefused() const { return failure_.fault() == Fault::kBusy; }
  // The first failure since the last OpenLink, ok while there was none. It
  // holds its message also where nothing was shown: a serial port that does
  // not open ("'COM6' kann nicht geöffnet werden …!", which some operations
  // leave unsaid), and the consequences of a first failure (the time-out
  // after a refused connection) do not replace it. A stop asked for through
  // the cancel is Fault::kCancelled without a message. Every operation that
  // answers -1 on this link has its reason here.
  const Outcome& Failure() const { return failure_; }

  // First takes the connection's lock, waiting up to LinkTimings::lock_wait
  // while another program or link holds it; when it stays held, shows
  // "'COM6' belegt von tarvoctl (PID 1234)" and answers -1 (over TCP, too);
  // a cancel during the wait answers -1 without a message. Where the lock
  // folder cannot be used, says so once per process and goes on unlocked.
  // Then, over TCP (port name "TCP/IP") connects and answers 0 whatever the
  // outcome: a refused connection has shown its message, and the first
  // exchange then fails as a time-out (a connect given up on a cancel shows
  // nothing, and neither does that exchange). Over a serial port answers the
  // channel's OpenPort, without a message: 0, or -1 with the link closed.
  [[nodiscard]] int OpenLink();
  // 0; closing a closed link does nothing.
  int CloseLink();
  bool IsOpen() const { return open_; }
  bool UsesTcp() const { return use_tcp_; }

  // Sends one command and consumes its acknowledgement: any frame that comes
  // in time (over TCP always; over a serial port when ReadAck is set, else
  // the link pauses instead). 0, or -1 with the link closed: at once
  // without sending when the cancel has been asked for; otherwise after one
  // message (none once the cancel is asked for): the time-out message when
  // no frame came (over TCP without a connection at once, after logging the
  // frame and an empty received line),
  // the damaged-answer message when the frame's CRC does not match, the
  // refused message when it is an acknowledgement with a non-zero code.
  [[nodiscard]] int SendCommand(std::string_view command_text);

  // The answer readers receive one frame and check it. On failure they set
  // AnswerError to -1, show one message, close the link and answer -1
  // (-1.0): the time-out message when no frame came or the frame is too
  // short for the value, the damaged-answer message when its CRC does not
  // match or it has no stop byte, the wrong-answer message when another
  // element code stands at position 5. The identifier byte is not compared.
  //
  // The answer frame checked like that for `element` and for holding at
  // least `needed` bytes; true with the frame in Answer(), false after the
  // failure was reported.
  [[nodiscard]] bool TakeAnswer(uint8_t element, size_t needed);
  // The byte at 11 (10 in the short form).
  int ReadAnswerByte(uint8_t element);
  int ReadAnswerByteAt(uint8_t element, size_t position);
  // 16 bits, high byte at 11 + offset, low byte at 12 + offset.
  int ReadAnswerWord(uint8_t element, size_t offset);
  // Single precision from 11 + offset (10 + offset in the short form), least
  // significant byte first, widened.
  double ReadAnswerFloat(uint8_t element, size_t offset);

  // Receives one frame and unstuffs it, checking nothing and showing nothing:
  // 0, or -1 when no frame came (or the link is closed). The frame is then
  // in Answer().
  [[nodiscard]] int ReceiveAnswer();
  // For a caller of ReceiveAnswer that got nothing usable: AnswerError -1,
  // the time-out message, the link closed.
  void ReportMissingAnswer();

  // The last answer frame, unstuffed (empty before the first and after a
  // failed receive). It lives in the link's frame buffer: the next command
  // overwrites it.
  std::span<const uint8_t> Answer() const { return answer_; }
  // 0, or -1 when the last answer reader failed.
  int AnswerError() const { return answer_error_; }

  // The short message form: answers carry their value one position earlier.
  void SetShortForm(bool short_form) { short_form_ = short_form; }
  bool ShortForm() const { return short_form_; }
  // The preset byte of the long message form.
  void SetPresetByte(uint8_t preset) { preset_byte_ = preset; }
  uint8_t PresetByte() const { return preset_byte_; }

  const std::string& PortName() const { return port_name_; }
  int Speed() const { return speed_; }
  int ReadAck() const { return read_ack_; }
  MessageSink& Messages() { return messages_; }

 private:
  // Takes the connection's lock for OpenLink; false when it may not go on.
  bool TakeLock();
  // One received frame into the frame buffer; -1 when none came.
  int Receive();
  // Shows `text` (none after a cancel), notes the failure and closes the link.
  void Fail(Fault fault, const std::string& text);
  // The first failure is the one kept.
  void Note(Fault fault, std::string text);

  MessageSink& messages_;
  LineProfile profile_;
  SerialChannel serial_;
  TcpChannel tcp_;
  protocol::FrameBuffer frames_;
  std::span<const uint8_t> answer_;
  bool answer_whole_ = false;  // the answer unstuffed up to its stop byte
  LinkTimings timings_;
  std::stop_token cancel_;
  ConnectionLock lock_;
  ConnectionLock::WaitNotice lock_wait_notice_;
  Outcome failure_;

  std::string port_name_ = "COM2";
  std::string host_;
  std::string tcp_port_;
  int speed_ = 0;
  int read_ack_ = 0;
  bool use_tcp_ = false;
  bool open_ = false;
  bool short_form_ = false;
  int answer_error_ = 0;
  uint8_t preset_byte_ = 0;
};

// What an operation that answered `result` on `used` came to: ok for 0,
// else the link's failure.
Outcome OutcomeOf(int result, const DeviceLink& used);

}  // namespace tarvo::link
