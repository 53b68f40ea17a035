#pragma once

#include <cstdint>
#include <memory>

#include "comlink/line_types.h"

namespace tarvo::comlink {

// What SerialPort needs from the operating system's serial driver. One implementation
// per platform lives in a folder of its own (posix/ today); the port above it keeps all
// the library's rules (queue limits, flow codes, line states) and never sees a handle.
//
// Every operation answers 0 (or a count) on success and a library result code on
// failure; LastErrorCode() keeps the code of the most recent platform failure.
class SerialDevice {
 public:
  enum class Line { kDtr, kRts };

  virtual ~SerialDevice() = default;

  // Opens port number n (0 is COM1) exclusively, non-blocking and in raw mode.
  // -828 no such port, -838 already open (by this or another process), -836, -801.
  virtual int Open(int port_number) = 0;
  // Puts back what Open changed and closes; -829 when the close itself failed.
  virtual int Close() = 0;
  virtual bool IsOpen() const = 0;

  // Fills the block with what the device holds now.
  virtual int ReadBlock(LineBlock& block) = 0;
  // Configures the device from the whole block. -839 speed, -842 byte size,
  // -803 a flow-control mode the device cannot do.
  virtual int ApplyBlock(const LineBlock& block) = 0;
  virtual int SetQueueSizes(int receive_size, int transmit_size) = 0;

  // Line error bits (kErrorOverflow ...) seen since the previous call.
  virtual std::uint32_t TakeErrors() = 0;
  // Bytes waiting in the receive or transmit queue, or a negative code.
  virtual int InputWaiting() = 0;
  virtual int OutputWaiting() = 0;

  virtual int SetLine(Line line, bool on) = 0;
  virtual int SetBreak(bool on) = 0;
  // Modem bits kModemCts ... kModemDcd; -803 when the device cannot report them.
  virtual int ModemStatus(std::uint8_t& bits) = 0;
  virtual int Purge(bool receive, bool transmit) = 0;

  // Never block: Write answers the bytes the driver accepted, Read the bytes taken.
  virtual int Write(const std::uint8_t* data, int length) = 0;
  virtual int Read(std::uint8_t* data, int length) = 0;
  virtual int SendImmediate(std::uint8_t byte) = 0;

  // Sleeps until the device is readable or the time has passed: 1 readable, 0 time
  // passed, negative when the device is gone (hang-up) or not open.
  virtual int WaitReadable(int timeout_ms) = 0;

  virtual int LastErrorCode() const = 0;
  // Shown in the first dump line, e.g. "POSIX termios".
  virtual const char* TypeName() const = 0;
};

// The platform's device; null when it cannot be allocated.
std::unique_ptr<SerialDevice> CreateSerialDevice();

}  // namespace tarvo::comlink
