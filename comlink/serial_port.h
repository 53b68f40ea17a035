#pragma once

#include <cstdint>
#include <memory>

#include "comlink/comm_port.h"
#include "comlink/line_types.h"
#include "comlink/result_codes.h"
#include "comlink/serial_device.h"

namespace tarvo::comlink {

// One serial port of this machine, opened exclusively at construction.
//
// After construction check LastError(): 0 means the port is open and runs at 19200 baud,
// 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS up. Otherwise the
// object is not open and should only be destroyed:
//   -828  port number outside 0..65 and not kDevicePathPort (nothing else is touched),
//         or no such device
//   -838  this process already holds the port, or another process does
//   -836  out of memory
//
// Reads never wait for bytes that have not arrived and writes take only what fits into
// the transmit queue (its size minus the bytes waiting in it); waiting is CommLink's
// business. Idle sleeps up to about 1 ms in the kernel until input arrives, so the
// library's wait loops keep their deadlines without keeping a processor busy.
//
// Used by one thread at a time. The process-wide open table is not locked.
class SerialPort final : public CommPort {
 public:
  SerialPort(int port_number, int receive_size = 4096, int transmit_size = 2048);
  ~SerialPort() override;

  int Idle() override;
  int RefreshStatus() override;
  [[nodiscard]] int Open(int port_number) override;
  [[nodiscard]] int OpenDevice() override;
  int Close() override;
  // Answers 0; the whole record is filled, the count is not looked at.
  int GetQueueStatus(QueueStatus& status, int count) override;
  [[nodiscard]] int SetBufferSizes(int receive_size, int xoff_limit, int transmit_size) override;
  // -830 / -832 unknown input / output code, -803 DSR as input or DCD as output flow
  // control or a handshake the device has no switch for (DTR, DSR on termios). The
  // stored pair changes only on success.
  [[nodiscard]] int SetFlowControl(int input, int output) override;
  int GetFlowControl(int& input, int& output) override;
  // Value below 0 answers the break state; 1 starts, 0 or any larger value stops the
  // break (and records state 0). -827 when the device refused.
  int SetBreak(int value) override;
  // 0/1 for lines and conditions, 2 for a line the device cannot report or an unknown
  // code. Only DTR, RTS and BREAK look at the value (-1 queries).
  int ControlLine(int line, int value) override;
  // -840 parity letter not one of "NOEMS", -839 speed above 65535 or not supported by
  // the device, -842 data bits outside 4..8 (the device may also refuse 4), -841 stop
  // bits other than 1 or 2. Values checked before a failing check stay in the block
  // and take effect with the next successful setting; when the device refuses the
  // block, the block is left as it was before the call.
  [[nodiscard]] int SetParameters(unsigned baud, char parity, int data_bits, int stop_bits) override;
  int GetParameters(unsigned& baud, char& parity, int& data_bits, int& stop_bits) override;
  // Each field 0, 1 or 2; error conditions mean "seen since the previous call".
  int GetLineStatus(LineStatus& status) override;
  // 0 when accepted, else the last error (-805 when the queue was full).
  int WriteChar(char c) override;
  int WriteString(const char* text) override;
  // Bytes accepted; fewer than length records -805.
  [[nodiscard]] int Write(const void* bytes, int length) override;
  int SendImmediate(char c) override;
  // The byte 0..255, or -802 when none is waiting (not recorded).
  int ReadChar() override;
  // Bytes read, at most maximum and at most what was waiting; 0 when nothing was.
  [[nodiscard]] int Read(void* buffer, int maximum) override;
  // transmit != 0: discards the transmit queue. Else count 0 discards the receive queue;
  // count > 0 discards one byte at a time until none is left (0) or count bytes have
  // gone (-801, more may be waiting).
  int Flush(int transmit, int count) override;
  void DumpSettings(const TextCallback& callback) override;
  int WaitReadable(int timeout_ms) override;

  // Sets the event character in the block and applies it: non-zero on success, 0 on
  // failure (the only operation answering a success flag).
  int SetEventChar(char c);
  int GetEventMask(unsigned& mask);
  int SetEventMask(unsigned mask);
  // Waits until one of the enabled events (kEventRxChar: bytes waiting, kEventTxEmpty,
  // kEventCts/Dsr/Dcd/Ring: line changed, kEventBreak, kEventError) happens and answers
  // it in mask. kEventRxFlag is not detected. An empty mask answers -801 at once
  // instead of waiting forever.
  int WaitEvent(unsigned& mask);
  // Mask 1: stored DTR state, 2: stored RTS state, else 1 when any bit of mask is set in
  // the modem lines read now, 0 when none, 2 when the device cannot report them.
  int GetModemLine(unsigned mask);
  int MapSystemError();

  bool IsOpen() const { return opened_; }

 private:
  int ApplyBlock();
  void TakeErrors();
  int TransmitWaiting();

  LineBlock block_;
  std::unique_ptr<SerialDevice> device_;
  int input_flow_ = LINE_NONE;
  int output_flow_ = LINE_NONE;
  int rts_state_ = 1;
  int dtr_state_ = 1;
  std::uint16_t break_state_ = 0;
  std::uint32_t line_errors_ = 0;
  std::uint8_t modem_status_ = 0;
  bool modem_reportable_ = true;
  unsigned saved_event_mask_ = 0;
  unsigned event_mask_ = 0;
  int transmit_size_;
  int receive_size_;
  bool opened_ = false;
  int last_idle_waiting_ = 0;
};

// Whether a SerialPort of this process holds port number n now: a port this
// process holds is not "held by another program".
bool IsPortOpenInThisProcess(int port_number);

}  // namespace tarvo::comlink
