#pragma once

#include "comlink/line_types.h"

namespace tarvo::comlink {

// The abstract port: every operation a handler or companion may ask of a port. Each
// answers 0 (or a non-negative value) on success and a negative result code on failure;
// where the description says "records", the code is also kept as the last error, which
// only another failure or TakeLastError changes. Ports are never copied.
class CommPort {
 public:
  explicit CommPort(int port_number) : port_number_(port_number) {}
  virtual ~CommPort() = default;
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;

  // Gives the processor away briefly between two polls of a wait loop; a negative
  // answer ends the wait.
  virtual int Idle() = 0;
  // Takes the device's error state and modem lines; non-zero on success.
  virtual int RefreshStatus() = 0;
  [[nodiscard]] virtual int Open(int port_number) = 0;
  [[nodiscard]] virtual int OpenDevice() = 0;
  virtual int Close() = 0;
  virtual int GetQueueStatus(QueueStatus& status, int count) = 0;
  [[nodiscard]] virtual int SetBufferSizes(int receive_size, int xoff_limit, int transmit_size) = 0;
  [[nodiscard]] virtual int SetFlowControl(int input, int output) = 0;
  virtual int GetFlowControl(int& input, int& output) = 0;
  virtual int SetBreak(int value) = 0;
  virtual int ControlLine(int line, int value) = 0;
  [[nodiscard]] virtual int SetParameters(unsigned baud, char parity, int data_bits, int stop_bits) = 0;
  virtual int GetParameters(unsigned& baud, char& parity, int& data_bits, int& stop_bits) = 0;
  virtual int GetLineStatus(LineStatus& status) = 0;
  virtual int WriteChar(char c) = 0;
  virtual int WriteString(const char* text) = 0;
  [[nodiscard]] virtual int Write(const void* bytes, int length) = 0;
  virtual int SendImmediate(char c) = 0;
  virtual int ReadChar() = 0;
  [[nodiscard]] virtual int Read(void* buffer, int maximum) = 0;
  virtual int Flush(int transmit, int count) = 0;
  virtual void DumpSettings(const TextCallback& callback) = 0;
  virtual int Reserved1();
  virtual int Reserved2();

  // Sleeps until at least one byte is waiting in the receive queue or timeout_ms has
  // passed, whichever comes first. Answers 1 when bytes are waiting (at once if some
  // already were), 0 when the time ran out, or a negative code when the port cannot be
  // waited on (not open, device gone). Nothing is read and nothing is recorded. This
  // lets a reader block until a frame starts arriving instead of polling at a fixed
  // rate. This base version polls with Idle; SerialPort sleeps in the kernel.
  virtual int WaitReadable(int timeout_ms);

  int LastError() const { return last_error_; }
  int TakeLastError() {
    const int error = last_error_;
    last_error_ = 0;
    return error;
  }
  int PortNumber() const { return port_number_; }

 protected:
  int Record(int code) {
    last_error_ = code;
    return code;
  }
  void SetPortNumber(int port_number) { port_number_ = port_number; }

 private:
  int port_number_;
  int last_error_ = 0;
};

}  // namespace tarvo::comlink
