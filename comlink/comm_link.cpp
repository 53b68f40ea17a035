#include "comlink/comm_link.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "comlink/comm_port.h"
#include "comlink/result_codes.h"

namespace tarvo::comlink {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(int milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
}

// The pause of a read loop: sleep in the kernel until input arrives or the
// deadline passes. Waking once per tick instead would cost a silent encoder's
// 2.5 s time-out a sizeable share of a processor. Where the port cannot be
// waited on, the port's Idle takes over, and its negative answer ends the wait.
int AwaitInput(CommPort* port, Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left > 0 && port->WaitReadable(static_cast<int>(left)) >= 0) {
    return COMLINK_OK;
  }
  return port->Idle();
}

}  // namespace

CommLink::CommLink(CommPort* port) : port_(port) {
  if (port_ == nullptr || port_->LastError() != COMLINK_OK) {
    return;
  }
  line_settings_.reset(new (std::nothrow) LineSettings(this));
  if (!line_settings_) {
    return;
  }
  line_settings_->SetAll(9600, 'N', 8, 1);
  line_control_.reset(new (std::nothrow) LineControl(this));
  if (!line_control_) {
    return;
  }
  port_->SetFlowControl(LINE_NONE, LINE_NONE);
}

CommLink::~CommLink() {
  // Flow control first, then the line parameters: the reverse of creation.
  line_control_.reset();
  line_settings_.reset();
}

int CommLink::ReadChar(int timeout_ms) {
  const auto deadline = DeadlineAfter(timeout_ms);
  for (;;) {
    const int c = port_->ReadChar();
    if (c >= 0) {
      return c;
    }
    if (Clock::now() >= deadline) {
      return COMLINK_TIMEOUT;
    }
    const int idle = AwaitInput(port_, deadline);
    if (idle < 0) {
      return idle;
    }
  }
}

int CommLink::WriteChar(char c) {
  const int result = port_->WriteChar(c);
  if (char_delay_ms_ == 0) {
    return result;
  }
  const auto deadline = DeadlineAfter(char_delay_ms_);
  while (Clock::now() < deadline) {
    const int idle = port_->Idle();
    if (idle < 0) {
      return idle;
    }
  }
  return result;
}

int CommLink::Reserved() {
  return COMLINK_NOT_SUPPORTED;
}

int CommLink::Idle() {
  return port_->Idle();
}

int CommLink::FlushInput(int count) {
  return port_->Flush(0, count);
}

int CommLink::FlushOutput() {
  port_->Flush(1, 0);
  return COMLINK_OK;
}

int CommLink::ReadUntil(char* buffer, int maximum, int terminator, int timeout_ms) {
  if (buffer == nullptr || maximum < 0) {
    return 0;
  }
  int count = 0;
  const auto deadline = DeadlineAfter(timeout_ms);
  for (;;) {
    const int c = ReadChar(0);
    if (c == COMLINK_TIMEOUT) {
      if (Clock::now() >= deadline) {
        break;
      }
    } else {
      buffer[count++] = static_cast<char>(c);
      if (terminator != -1 && c == terminator) {
        break;
      }
    }
    if (count >= maximum) {
      break;
    }
    const int idle = AwaitInput(port_, deadline);
    if (idle < 0) {
      return idle;
    }
  }
  buffer[count] = '\0';
  return count;
}

int CommLink::ReadExact(void* buffer, int count, int timeout_ms) {
  if (buffer == nullptr || count < 0) {
    return 0;
  }
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  const auto deadline = DeadlineAfter(timeout_ms);
  for (;;) {
    total += port_->Read(bytes + total, count - total);
    if (total >= count || Clock::now() >= deadline) {
      break;
    }
    const int idle = AwaitInput(port_, deadline);
    if (idle < 0) {
      return idle;
    }
  }
  bytes[total] = '\0';
  return total;
}

int CommLink::Write(const void* bytes, int length) {
  if (bytes == nullptr) {
    return 0;
  }
  return port_->Write(bytes, length);
}

int CommLink::WriteLine(const char* text, int ending) {
  if (ending < -3 || ending > 255 || text == nullptr) {
    return 0;
  }
  const int sent = port_->WriteString(text);
  if (sent != static_cast<int>(std::strlen(text))) {
    return sent;
  }
  switch (ending) {
    case -3:
      if (WriteChar('\r') != COMLINK_OK) {
        return sent;
      }
      return WriteChar('\n') == COMLINK_OK ? sent + 2 : sent + 1;
    case -2:
      return WriteChar('\n') == COMLINK_OK ? sent + 1 : sent;
    case -1:
      return sent;
    default:
      return WriteChar(static_cast<char>(ending)) == COMLINK_OK ? sent + 1 : sent;
  }
}

int CommLink::Printf(const char* format, ...) {
  if (format == nullptr) {
    return COMLINK_ERROR;
  }
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) {
    return COMLINK_ERROR;
  }
  if (static_cast<std::size_t>(length) < sizeof text) {
    return WriteLine(text, -1);
  }
  // Too long for the usual buffer: format again into one that fits rather than send a
  // cut-off command.
  std::vector<char> longer(static_cast<std::size_t>(length) + 1);
  va_start(arguments, format);
  const int again = std::vsnprintf(longer.data(), longer.size(), format, arguments);
  va_end(arguments);
  if (again < 0) {
    return COMLINK_ERROR;
  }
  return WriteLine(longer.data(), -1);
}

int CommLink::SendImmediate(char c) {
  return port_->SendImmediate(c);
}

int CommLink::InputCount() {
  QueueStatus status;
  port_->GetQueueStatus(status, 7);
  return status.rx_waiting;
}

int CommLink::OutputCount() {
  QueueStatus status;
  port_->GetQueueStatus(status, 7);
  return status.tx_waiting;
}

int CommLink::GetQueueStatus(QueueStatus& status) {
  return port_->GetQueueStatus(status, 7);
}

int CommLink::GetLineErrors(std::uint16_t& word) {
  word = 0;
  if (port_ == nullptr) {
    return COMLINK_PORT_UNAVAILABLE;
  }
  const int error = port_->TakeLastError();
  if (error != COMLINK_OK) {
    return error;
  }
  if (line_control_) {
    line_control_->Refresh();
    const LineStatus& status = line_control_->Snapshot();
    if (status.Get(StatusField::kPe) != 0)
      word |= 1;
    if (status.Get(StatusField::kFe) != 0)
      word |= 2;
    if (status.Get(StatusField::kOv) != 0)
      word |= 4;
    if (status.Get(StatusField::kOe) != 0)
      word |= 8;
    if (status.Get(StatusField::kBd) != 0)
      word |= 16;
  }
  return COMLINK_OK;
}

int CommLink::SetInputBuffer(int receive_size, int xoff_limit) {
  return port_->SetBufferSizes(receive_size, xoff_limit, 0);
}

int CommLink::SetOutputBuffer(int transmit_size) {
  return port_->SetBufferSizes(0, 0, transmit_size);
}

int CommLink::Reserved1() {
  return port_->Reserved1();
}
int CommLink::Reserved2() {
  return port_->Reserved2();
}

int CommLink::WaitReadable(int timeout_ms) {
  return port_->WaitReadable(timeout_ms);
}

void CommLink::Dump(const TextCallback& callback) {
  callback("");
  port_->DumpSettings(callback);
  if (line_settings_) {
    line_settings_->Dump(callback);
  }
  if (line_control_) {
    line_control_->Dump(callback);
  }
}

CommLink& CommLink::operator<<(char c) {
  WriteChar(c);
  return *this;
}

CommLink& CommLink::operator<<(const char* text) {
  WriteLine(text, -2);
  return *this;
}

CommLink& CommLink::operator>>(int& c) {
  c = ReadChar(0);
  return *this;
}

}  // namespace tarvo::comlink
