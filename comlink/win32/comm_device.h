#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

#include "comlink/serial_device.h"

namespace tarvo::comlink {

// The serial port of Windows: "\\.\COMn" opened exclusively (Windows lets one
// handle have a COM port), the line parameter block kept as the driver's DCB,
// queues sized with SetupComm, lines switched with EscapeCommFunction, errors
// and queue counts from ClearCommError.
//
// The handle is synchronous, and reads never wait: the COMMTIMEOUTS of an open
// port answer a read at once with what has arrived. WaitReadable alone waits,
// for the first byte with a read timeout of its own; the byte it took is kept
// and handed out first by the next Read, and counted by InputWaiting.
class CommDevice final : public SerialDevice {
 public:
  CommDevice() = default;
  ~CommDevice() override;
  CommDevice(const CommDevice&) = delete;
  CommDevice& operator=(const CommDevice&) = delete;

  int Open(int port_number) override;
  int Close() override;
  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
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
  const char* TypeName() const override { return "Win32 COMM"; }

 private:
  int Fail(int code);
  int FailLastError();
  // The driver's queue counts, with the line errors the call clears kept for
  // TakeErrors. False when the driver does not answer.
  bool QueueCounts(COMSTAT& status);
  bool UseTimeouts(DWORD read_constant_ms, bool wait_for_first_byte);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DCB saved_{};
  COMMTIMEOUTS saved_timeouts_{};
  std::uint32_t errors_ = 0;
  bool has_peeked_ = false;
  std::uint8_t peeked_ = 0;
  int last_error_ = 0;
};

// Translates a Windows error code into the library's result code.
int MapWindowsError(DWORD error);

// "\\.\COMn" for a COM name ("COM7"), so that COM10 and above open too; any
// other path as it is.
std::wstring CommDevicePath(std::string_view path);

}  // namespace tarvo::comlink
