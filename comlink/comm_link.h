#pragma once

#include <cstdint>
#include <memory>

#include "comlink/line_control.h"
#include "comlink/line_settings.h"
#include "comlink/line_types.h"

namespace tarvo::comlink {

class CommPort;

// The handler through which the programs read and write an open port: waits with
// time-outs, a pause after each written character, line-oriented and formatted output.
//
// Creation brings the port to 9600 baud, 8 data bits, no parity, 1 stop bit and no flow
// control; destruction puts back the flow control and the line parameters the port had
// before (for a freshly opened port 19200, 'N', 8, 1). The port is not owned and must
// outlive the handler. If the port failed to open, the handler does nothing but answer
// GetLineErrors with the port's code.
//
// Waits measure their time-out from the start of the call on a monotonic clock and end
// at the first check that is not before the deadline. Between checks a read sleeps in the
// kernel until input arrives or the deadline passes; a port that cannot be waited on
// falls back to its Idle (about a millisecond), whose negative answer ends the wait at
// once and is answered unchanged. The character delay of WriteChar pauses with Idle.
//
// One thread at a time.
class CommLink {
 public:
  explicit CommLink(CommPort* port);
  virtual ~CommLink();
  CommLink(const CommLink&) = delete;
  CommLink& operator=(const CommLink&) = delete;

  // The next byte 0..255, or -802 when none arrived within timeout_ms. A time-out of 0
  // polls exactly once.
  virtual int ReadChar(int timeout_ms);
  // 0, or -805 when the transmit queue was full; then pauses for the character delay.
  virtual int WriteChar(char c);
  virtual int Reserved();

  CommPort* GetPort() const { return port_; }
  LineControl* GetLineControl() const { return line_control_.get(); }
  LineSettings* GetLineSettings() const { return line_settings_.get(); }
  void SetCharDelay(int milliseconds) { char_delay_ms_ = milliseconds; }
  int Idle();

  // Count 0 discards the receive queue; a larger count drains it one byte at a time and
  // answers -801 when count bytes went and more may be waiting, else 0.
  int FlushInput(int count);
  int FlushOutput();

  // Reads into buffer (maximum + 1 bytes) until the terminator (-1: none; it is stored
  // and counted), maximum bytes or the time-out for the whole call; NUL-terminates and
  // answers the count, which is 0..maximum and may be short on time-out.
  [[nodiscard]] int ReadUntil(char* buffer, int maximum, int terminator, int timeout_ms);
  // Reads exactly count bytes into buffer (count + 1 bytes) unless the time-out for the
  // whole call passes first; NUL-terminates and answers the count read (fewer than
  // count on time-out). A null buffer answers 0.
  [[nodiscard]] int ReadExact(void* buffer, int count, int timeout_ms);

  // Bytes accepted into the transmit queue (fewer records -805 on the port).
  [[nodiscard]] int Write(const void* bytes, int length);
  // The text, then the ending (-1 none, -2 LF, -3 CR LF, 0..255 that byte) only if the
  // whole text was accepted. Answers the bytes accepted; an ending outside -3..255 or a
  // null text answers 0 and sends nothing.
  int WriteLine(const char* text, int ending);
  // printf-style text sent with WriteLine(..., -1); -801 when it cannot be formatted.
  // Texts longer than 511 characters are sent whole.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int SendImmediate(char c);

  int InputCount();
  int OutputCount();
  int GetQueueStatus(QueueStatus& status);
  // The port's last error when there is one (and clears it); else 0 with the line errors
  // seen since the previous call in word: PE 1, FE 2, OV 4, OE 8, BD 16.
  int GetLineErrors(std::uint16_t& word);
  int SetInputBuffer(int receive_size, int xoff_limit);
  int SetOutputBuffer(int transmit_size);
  int Reserved1();
  int Reserved2();

  // Sleeps until input is waiting or timeout_ms has passed: 1 input waiting, 0 time ran
  // out, negative when the port cannot be waited on. Reads nothing. Use it to wake as
  // soon as a frame starts arriving instead of polling at a fixed rate.
  int WaitReadable(int timeout_ms);

  // Twelve lines: an empty one, the port's six, the line settings' two, the line
  // control's three.
  void Dump(const TextCallback& callback);

  CommLink& operator<<(char c);
  CommLink& operator<<(const char* text);
  CommLink& operator>>(int& c);

 private:
  int char_delay_ms_ = 0;
  CommPort* port_;
  std::unique_ptr<LineControl> line_control_;
  std::unique_ptr<LineSettings> line_settings_;
};

}  // namespace tarvo::comlink
