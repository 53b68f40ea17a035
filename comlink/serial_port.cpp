#include "comlink/serial_port.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "comlink/port_names.h"
#include "comlink/result_codes.h"

namespace tarvo::comlink {
namespace {

// One counter per port number, shared by every port object of the process.
// Threads open ports of their own (the measurement worker beside the
// window), so the table is read and changed under its lock only.
std::array<std::uint16_t, kDevicePathPort + 1> g_open_table{};
std::mutex g_open_table_mutex;

constexpr std::array<char, 5> kParityLetters{'N', 'O', 'E', 'M', 'S'};

// Line codes of the LineStatus fields, in record order.
constexpr std::array<int, kStatusFieldCount> kStatusLines{
    LINE_DTR, LINE_RTS,  LINE_BREAK, LINE_DSR, LINE_CTS, LINE_RI, LINE_DCD, LINE_DDCD,
    LINE_DRI, LINE_DCTS, LINE_DDSR,  LINE_BD,  LINE_PE,  LINE_FE, LINE_OV,  LINE_OE,
};

void SleepOneTick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

bool IsPortOpenInThisProcess(int port_number) {
  if (port_number < 0 || port_number > kDevicePathPort) {
    return false;
  }
  const std::lock_guard lock(g_open_table_mutex);
  return g_open_table[static_cast<std::size_t>(port_number)] != 0;
}

SerialPort::SerialPort(int port_number, int receive_size, int transmit_size)
    : CommPort(port_number), transmit_size_(transmit_size & 0xFFFF), receive_size_(receive_size & 0xFFFF) {
  device_ = CreateSerialDevice();
  if (!device_) {
    Record(COMLINK_NO_MEMORY);
    return;
  }
  if (Open(port_number) != COMLINK_OK || !opened_) {
    return;
  }
  ControlLine(LINE_DTR, 1);
  ControlLine(LINE_RTS, 1);
}

SerialPort::~SerialPort() {
  if (opened_) {
    if (device_->IsOpen()) {
      Close();
    }
    const std::lock_guard lock(g_open_table_mutex);
    --g_open_table[static_cast<std::size_t>(PortNumber())];
  }
}

int SerialPort::Open(int port_number) {
  if (opened_) {
    return Record(COMLINK_PORT_IN_USE);
  }
  // The name lookup answers 100 for a name it does not know; such a number must not
  // index the open table.
  if (port_number < 0 || port_number > kDevicePathPort) {
    return Record(COMLINK_PORT_UNAVAILABLE);
  }
  {
    // Checked, opened and counted under one lock: two threads opening the
    // same number must not both get past the check.
    const std::lock_guard lock(g_open_table_mutex);
    if (g_open_table[static_cast<std::size_t>(port_number)] != 0) {
      return Record(COMLINK_PORT_IN_USE);
    }
    SetPortNumber(port_number);
    const int opened = OpenDevice();
    if (opened != COMLINK_OK) {
      return opened;
    }
    ++g_open_table[static_cast<std::size_t>(port_number)];
  }
  opened_ = true;
  device_->SetQueueSizes(receive_size_, transmit_size_);
  saved_event_mask_ = event_mask_;
  event_mask_ = 0;

  device_->ReadBlock(block_);
  block_.baud = 19200;
  block_.byte_size = 8;
  block_.parity = 0;
  block_.stop_bits = 0;
  block_.out_cts_flow = false;
  block_.out_dsr_flow = false;
  block_.dtr_control = kControlEnabled;
  block_.rts_control = kControlDisabled;
  block_.binary = true;
  block_.null_strip = false;
  block_.eof_char = 0;
  block_.event_char = 0;
  block_.xon_char = 0x11;
  block_.xoff_char = 0x13;
  block_.xon_limit = static_cast<std::uint16_t>(receive_size_ / 4);
  block_.xoff_limit = 128;
  return ApplyBlock();
}

int SerialPort::OpenDevice() {
  const int result = device_->Open(PortNumber());
  return result == COMLINK_OK ? COMLINK_OK : Record(result);
}

int SerialPort::Close() {
  device_->Purge(true, false);
  device_->Purge(false, true);
  device_->SetLine(SerialDevice::Line::kDtr, false);
  device_->SetLine(SerialDevice::Line::kRts, false);
  if (device_->Close() != COMLINK_OK) {
    return Record(COMLINK_CLOSE_FAILED);
  }
  return COMLINK_OK;
}

int SerialPort::ApplyBlock() {
  const int result = device_->ApplyBlock(block_);
  return result == COMLINK_OK ? COMLINK_OK : Record(result);
}

void SerialPort::TakeErrors() {
  line_errors_ |= device_->TakeErrors();
}

int SerialPort::TransmitWaiting() {
  return std::max(0, device_->OutputWaiting());
}

int SerialPort::Idle() {
  if (!device_ || !device_->IsOpen()) {
    SleepOneTick();
    return COMLINK_OK;
  }
  // Sleep in the kernel until input arrives, for at most a tick. When input is already
  // waiting and the caller left it there since the last call (a pause while bytes are
  // queued), poll would answer at once; sleep instead so the loop does not spin.
  const int waiting = device_->InputWaiting();
  if ((waiting > 0 && waiting == last_idle_waiting_) || device_->WaitReadable(1) < 0) {
    SleepOneTick();
  }
  last_idle_waiting_ = waiting;
  return COMLINK_OK;
}

int SerialPort::WaitReadable(int timeout_ms) {
  if (!device_ || !device_->IsOpen()) {
    return COMLINK_PORT_UNAVAILABLE;
  }
  // poll answers at once when input is already queued, and the device tells
  // a hang-up from input itself: asking for the queue around it would only
  // add two calls to every frame read.
  const int result = device_->WaitReadable(std::max(0, timeout_ms));
  return result > 0 ? 1 : result;
}

int SerialPort::RefreshStatus() {
  if (!device_ || !device_->IsOpen()) {
    return 0;
  }
  TakeErrors();
  std::uint8_t bits = 0;
  const int result = device_->ModemStatus(bits);
  if (result == COMLINK_NOT_SUPPORTED) {
    modem_reportable_ = false;
    modem_status_ = 0;
  } else if (result == COMLINK_OK) {
    modem_reportable_ = true;
    modem_status_ = bits;
  } else {
    return 0;
  }
  return 1;
}

int SerialPort::GetQueueStatus(QueueStatus& status, int /*count*/) {
  TakeErrors();
  status = QueueStatus{};
  status.rx_waiting = std::max(0, device_->InputWaiting());
  status.rx_size = receive_size_;
  status.tx_waiting = TransmitWaiting();
  status.tx_size = transmit_size_;
  // termios does not tell whether XOFF was sent or transmission is held.
  status.hold = 0;
  return COMLINK_OK;
}

int SerialPort::SetBufferSizes(int receive_size, int xoff_limit, int transmit_size) {
  device_->Purge(true, true);
  if (receive_size != 0) {
    receive_size_ = receive_size & 0xFFFF;
  }
  if (transmit_size != 0) {
    transmit_size_ = transmit_size & 0xFFFF;
  }
  block_.xon_limit = static_cast<std::uint16_t>(receive_size_ / 4);
  if (xoff_limit != 0) {
    block_.xoff_limit = static_cast<std::uint16_t>(xoff_limit);
  }
  device_->SetQueueSizes(receive_size_, transmit_size_);
  device_->Purge(true, true);
  return ApplyBlock();
}

int SerialPort::SetFlowControl(int input, int output) {
  const LineBlock before = block_;
  block_.out_x = false;
  block_.in_x = false;
  if (block_.dtr_control == kControlHandshake) {
    block_.dtr_control = kControlEnabled;
  }
  if (block_.rts_control == kControlHandshake) {
    block_.rts_control = kControlEnabled;
  }
  block_.out_cts_flow = false;
  block_.out_dsr_flow = false;

  switch (input) {
    case LINE_NONE:
      break;
    case LINE_XONXOFF:
      block_.in_x = true;
      break;
    case LINE_DTR:
      block_.dtr_control = kControlHandshake;
      break;
    case LINE_RTS:
      block_.rts_control = kControlHandshake;
      break;
    case LINE_DSR:
      return Record(COMLINK_NOT_SUPPORTED);
    default:
      return Record(COMLINK_BAD_INPUT_FLOW);
  }
  switch (output) {
    case LINE_NONE:
      break;
    case LINE_XONXOFF:
      block_.out_x = true;
      break;
    case LINE_CTS:
      block_.out_cts_flow = true;
      break;
    case LINE_DSR:
      block_.out_dsr_flow = true;
      break;
    case LINE_DCD:
      return Record(COMLINK_NOT_SUPPORTED);
    default:
      return Record(COMLINK_BAD_OUTPUT_FLOW);
  }
  const int result = ApplyBlock();
  if (result != COMLINK_OK) {
    // A pair the device refused must not stay in the block, or every later setting
    // would be refused with it.
    block_ = before;
    return result;
  }
  input_flow_ = input;
  output_flow_ = output;
  return COMLINK_OK;
}

int SerialPort::GetFlowControl(int& input, int& output) {
  input = input_flow_;
  output = output_flow_;
  return COMLINK_OK;
}

int SerialPort::SetBreak(int value) {
  if (value < 0) {
    return break_state_;
  }
  const bool on = value == 1;
  if (device_->SetBreak(on) != COMLINK_OK) {
    return Record(COMLINK_BREAK_FAILED);
  }
  break_state_ = on ? 1 : 0;
  return break_state_;
}

int SerialPort::GetModemLine(unsigned mask) {
  if (mask == 1) {
    return dtr_state_;
  }
  if (mask == 2) {
    return rts_state_;
  }
  std::uint8_t bits = 0;
  const int result = device_->ModemStatus(bits);
  if (result != COMLINK_OK) {
    return 2;
  }
  return (bits & mask) != 0 ? 1 : 0;
}

int SerialPort::ControlLine(int line, int value) {
  if ((line == LINE_DTR || line == LINE_RTS) && value != -1) {
    const bool on = value != 0;
    if (line == LINE_DTR) {
      dtr_state_ = on ? 1 : 0;
      block_.dtr_control = on ? kControlEnabled : kControlDisabled;
      device_->SetLine(SerialDevice::Line::kDtr, on);
    } else {
      rts_state_ = on ? 1 : 0;
      block_.rts_control = on ? kControlEnabled : kControlDisabled;
      device_->SetLine(SerialDevice::Line::kRts, on);
    }
  }
  switch (line) {
    case LINE_DTR:
      return GetModemLine(1);
    case LINE_RTS:
      return GetModemLine(2);
    case LINE_BREAK:
      return SetBreak(value);
    case LINE_CTS:
      return GetModemLine(kModemCts);
    case LINE_DSR:
      return GetModemLine(kModemDsr);
    case LINE_RI:
      return GetModemLine(kModemRi);
    case LINE_DCD:
      return GetModemLine(kModemDcd);
    case LINE_DCTS:
    case LINE_DDSR:
    case LINE_DRI:
    case LINE_DDCD:
      return 0;
    case LINE_OE:
      return (line_errors_ & kErrorOverrun) != 0 ? 1 : 0;
    case LINE_PE:
      return (line_errors_ & kErrorParity) != 0 ? 1 : 0;
    case LINE_FE:
      return (line_errors_ & kErrorFraming) != 0 ? 1 : 0;
    case LINE_BD:
      return (line_errors_ & kErrorBreak) != 0 ? 1 : 0;
    case LINE_OV:
      return (line_errors_ & kErrorOverflow) != 0 ? 1 : 0;
    default:
      return 2;
  }
}

int SerialPort::SetParameters(unsigned baud, char parity, int data_bits, int stop_bits) {
  const LineBlock before = block_;
  const auto letter = std::find(kParityLetters.begin(), kParityLetters.end(), parity);
  if (letter == kParityLetters.end()) {
    return Record(COMLINK_BAD_PARITY);
  }
  block_.parity = static_cast<std::uint8_t>(letter - kParityLetters.begin());
  // The speed field holds 16 bits; cutting a larger speed would silently run the line
  // at an unrelated rate.
  if (baud > 0xFFFF) {
    return Record(COMLINK_BAD_BAUD);
  }
  block_.baud = baud;
  if (data_bits < 4 || data_bits > 8) {
    return Record(COMLINK_BAD_DATA_BITS);
  }
  block_.byte_size = static_cast<std::uint8_t>(data_bits);
  if (stop_bits < 1 || stop_bits > 2) {
    return Record(COMLINK_BAD_STOP_BITS);
  }
  if (data_bits == 5) {
    block_.stop_bits = 1;
  } else {
    block_.stop_bits = stop_bits == 2 ? 2 : 0;
  }
  const int result = ApplyBlock();
  if (result != COMLINK_OK) {
    // Values the device refused (a speed termios cannot name, 4 data bits) must not
    // stay in the block, or every later flow or buffer setting would fail with them.
    block_ = before;
  }
  return result;
}

int SerialPort::GetParameters(unsigned& baud, char& parity, int& data_bits, int& stop_bits) {
  baud = block_.baud;
  data_bits = block_.byte_size;
  stop_bits = block_.stop_bits == 2 ? 2 : 1;
  parity = block_.parity < kParityLetters.size() ? kParityLetters[block_.parity] : '\0';
  return COMLINK_OK;
}

int SerialPort::GetLineStatus(LineStatus& status) {
  RefreshStatus();
  status = LineStatus{};
  for (int field = 0; field < kStatusFieldCount; ++field) {
    const int answer = ControlLine(kStatusLines[static_cast<std::size_t>(field)], -1);
    status.Set(static_cast<StatusField>(field), answer & 3);
  }
  line_errors_ = 0;
  modem_status_ = 0;
  return COMLINK_OK;
}

int SerialPort::WriteChar(char c) {
  return Write(&c, 1) == 1 ? COMLINK_OK : LastError();
}

int SerialPort::WriteString(const char* text) {
  if (text == nullptr) {
    return 0;
  }
  return Write(text, static_cast<int>(std::strlen(text)));
}

int SerialPort::Write(const void* bytes, int length) {
  if (bytes == nullptr || length <= 0) {
    return 0;
  }
  TakeErrors();
  const int free_space = std::max(0, transmit_size_ - TransmitWaiting());
  const int count = std::min(length, free_space);
  int accepted = device_->Write(static_cast<const std::uint8_t*>(bytes), count);
  if (accepted < 0) {
    TakeErrors();
    accepted = 0;
  }
  if (accepted < length) {
    Record(COMLINK_TX_FULL);
  }
  return accepted;
}

int SerialPort::SendImmediate(char c) {
  return device_->SendImmediate(static_cast<std::uint8_t>(c)) == COMLINK_OK ? COMLINK_OK : COMLINK_ERROR;
}

int SerialPort::ReadChar() {
  std::uint8_t byte = 0;
  return Read(&byte, 1) == 1 ? byte : COMLINK_TIMEOUT;
}

int SerialPort::Read(void* buffer, int maximum) {
  if (buffer == nullptr || maximum <= 0) {
    return 0;
  }
  TakeErrors();
  const int waiting = device_->InputWaiting();
  if (waiting <= 0) {
    return 0;
  }
  const int got = device_->Read(static_cast<std::uint8_t*>(buffer), std::min(maximum, waiting));
  if (got < 0) {
    TakeErrors();
    return 0;
  }
  return got;
}

int SerialPort::Flush(int transmit, int count) {
  if (transmit != 0) {
    return device_->Purge(false, true) == COMLINK_OK ? COMLINK_OK : COMLINK_ERROR;
  }
  if (count <= 0) {
    return device_->Purge(true, false) == COMLINK_OK ? COMLINK_OK : COMLINK_ERROR;
  }
  for (int discarded = 0; discarded < count; ++discarded) {
    if (ReadChar() == COMLINK_TIMEOUT) {
      return COMLINK_OK;
    }
  }
  return COMLINK_ERROR;
}

void SerialPort::DumpSettings(const TextCallback& callback) {
  QueueStatus queues;
  GetQueueStatus(queues, 7);
  const LineBlock& b = block_;
  char line[84];
  std::snprintf(line, sizeof line, "Port type: %s  BaudRate: %-6u  ByteSize: %1d  Parity: %1d",
                device_->TypeName(), static_cast<unsigned>(b.baud), b.byte_size, b.parity);
  callback(line);
  std::snprintf(line, sizeof line, "StopBits: %1d  fBinary: %1d  fRtsControl: %1d", b.stop_bits,
                b.binary ? 1 : 0, b.rts_control);
  callback(line);
  std::snprintf(line, sizeof line,
                "Parity: %1d  OutCtsFlow: %1d  OutDsrFlow: %1d  DtrControl: %1d  OutX: %1d  InX: %1d",
                b.parity_check ? 1 : 0, b.out_cts_flow ? 1 : 0, b.out_dsr_flow ? 1 : 0, b.dtr_control,
                b.out_x ? 1 : 0, b.in_x ? 1 : 0);
  callback(line);
  std::snprintf(line, sizeof line, "Null: %1d  XonChar: %02x  XoffChar: %02x", b.null_strip ? 1 : 0,
                b.xon_char, b.xoff_char);
  callback(line);
  std::snprintf(line, sizeof line, "XonLim: %-5u XoffLim: %-5u EofChr: %02x  EvtChr: %02x",
                static_cast<unsigned>(b.xon_limit), static_cast<unsigned>(b.xoff_limit), b.eof_char,
                b.event_char);
  callback(line);
  std::snprintf(line, sizeof line, "RX sz/ct: %5d/%-5d  TX sz/ct: %5d/%-5d  BLOCK SENT:%d  BLOCK RECEIVED:%d",
                queues.rx_size, queues.rx_waiting, queues.tx_size, queues.tx_waiting,
                (queues.hold & kHoldXoffSent) != 0 ? 1 : 0, (queues.hold & kHoldTransmit) != 0 ? 1 : 0);
  callback(line);
}

int SerialPort::SetEventChar(char c) {
  // The block is not re-read from the device first: termios cannot hold everything the
  // block does (a pseudo-terminal even forces 8 data bits), so re-reading would lose
  // settings the port was given.
  block_.event_char = static_cast<std::uint8_t>(c);
  return device_->ApplyBlock(block_) == COMLINK_OK ? 1 : 0;
}

int SerialPort::GetEventMask(unsigned& mask) {
  if (!device_->IsOpen()) {
    return COMLINK_PORT_UNAVAILABLE;
  }
  mask = event_mask_;
  return COMLINK_OK;
}

int SerialPort::SetEventMask(unsigned mask) {
  if (!device_->IsOpen()) {
    return COMLINK_PORT_UNAVAILABLE;
  }
  event_mask_ = mask;
  return COMLINK_OK;
}

int SerialPort::WaitEvent(unsigned& mask) {
  mask = 0;
  if (!device_->IsOpen()) {
    return COMLINK_PORT_UNAVAILABLE;
  }
  if (event_mask_ == 0) {
    return COMLINK_ERROR;
  }
  std::uint8_t initial_modem = 0;
  device_->ModemStatus(initial_modem);
  for (;;) {
    const std::uint32_t errors = device_->TakeErrors();
    line_errors_ |= errors;
    unsigned found = 0;
    if (device_->InputWaiting() > 0)
      found |= kEventRxChar;
    if (TransmitWaiting() == 0)
      found |= kEventTxEmpty;
    std::uint8_t modem = 0;
    if (device_->ModemStatus(modem) == COMLINK_OK) {
      const unsigned changed = static_cast<unsigned>(modem ^ initial_modem);
      if ((changed & kModemCts) != 0)
        found |= kEventCts;
      if ((changed & kModemDsr) != 0)
        found |= kEventDsr;
      if ((changed & kModemDcd) != 0)
        found |= kEventDcd;
      if ((changed & kModemRi) != 0)
        found |= kEventRing;
    }
    if ((errors & kErrorBreak) != 0)
      found |= kEventBreak;
    if ((errors & (kErrorFraming | kErrorOverrun | kErrorParity)) != 0)
      found |= kEventError;
    found &= event_mask_;
    if (found != 0) {
      mask = found;
      return COMLINK_OK;
    }
    const int idle = Idle();
    if (idle < 0) {
      return idle;
    }
  }
}

int SerialPort::MapSystemError() {
  const int code = device_ ? device_->LastErrorCode() : COMLINK_NO_MEMORY;
  return code == COMLINK_OK ? COMLINK_ERROR : code;
}

}  // namespace tarvo::comlink
