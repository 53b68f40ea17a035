#pragma once

#include <termios.h>

#include <linux/serial.h>

#include "comlink/serial_device.h"

namespace tarvo::comlink {

// The serial port of a POSIX system: a termios character device opened non-blocking,
// without becoming the controlling terminal, and switched to raw mode. Windows serial
// tools keep a port to themselves; here TIOCEXCL and a non-blocking flock give the same
// promise against other processes (flock also holds against root, which TIOCEXCL does not).
//
// Pseudo-terminals and USB adapters cannot do everything a UART can: modem lines that
// cannot be read make ModemStatus answer -803, driver error counters that are missing
// make TakeErrors answer 0, and DTR/DSR handshaking, which termios has no switch for, is
// refused with -803.
class TermiosDevice final : public SerialDevice {
 public:
  TermiosDevice() = default;
  ~TermiosDevice() override;
  TermiosDevice(const TermiosDevice&) = delete;
  TermiosDevice& operator=(const TermiosDevice&) = delete;

  int Open(int port_number) override;
  int Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  int ReadBlock(LineBlock& block) override;
  int ApplyBlock(const LineBlock& block) override;
  int SetQueueSizes(int receive_size, int transmit_size) override;
  std::uint32_t TakeErrors() override;
  int InputWaiting() override;
  int OutputWaiting() override;
  int SetLine(Line line, bool on) override;
  int SetBreak(bool on) override;
  int ModemStatus(std::uint8_t& bits) override;
  int Purge(bool receive, bool transmit) override;
  int Write(const std::uint8_t* data, int length) override;
  int Read(std::uint8_t* data, int length) override;
  int SendImmediate(std::uint8_t byte) override;
  int WaitReadable(int timeout_ms) override;
  int LastErrorCode() const override { return last_error_; }
  const char* TypeName() const override { return "POSIX termios"; }

 private:
  int Fail(int code);
  int FailErrno(int error);

  int fd_ = -1;
  termios saved_{};
  bool has_counters_ = false;
  serial_icounter_struct counters_{};
  int last_error_ = 0;
};

// Translates an errno value into the library's result code.
int MapErrno(int error);

}  // namespace tarvo::comlink
