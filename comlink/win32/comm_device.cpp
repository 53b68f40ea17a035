/*
 * Drives one Windows COM port through a synchronous handle, from the open that saves the driver's
 * settings to the close that puts them back. Methods that need the port test IsOpen first, and
 * failures mostly pass through Fail, which keeps the code for LastErrorCode. Two pieces of state
 * tie the calls together: errors_ gathers line errors whenever the queues are asked, until
 * TakeErrors empties it, and peeked_ holds the one byte WaitReadable had to read in order to wait.
 * Timeouts are the other shared setting, as WaitReadable changes them and must restore them before
 * the next Read.
 */
#include "comlink/win32/comm_device.h"

#include <array>
#include <new>
#include <string>

#include "comlink/port_names.h"
#include "comlink/result_codes.h"
#include "common/win32/windows_text.h"

namespace tarvo::comlink {
namespace {

// The speeds of the other platform's table, so a setting means the same on both.
constexpr std::array<std::uint32_t, 16> kSpeeds{50,   75,   110,  134,  150,  200,   300,   600,
                                                1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600};

// Exact matches only: 14400 lies between two entries and 115200 above the last, so both are
// unknown.
bool KnownSpeed(std::uint32_t baud) {
  for (const std::uint32_t speed : kSpeeds) {
    if (speed == baud) {
      return true;
    }
  }
  return false;
}

// The longest a write waits for the driver to take bytes before answering
// how many it took: the port above queues the rest.
constexpr DWORD kWriteWaitMs = 50;

}  // namespace

// Both a name that leads nowhere and a device that fails or vanishes under an open handle become
// COMLINK_PORT_UNAVAILABLE. Codes without a closer meaning end as COMLINK_ERROR.
int MapWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_NOT_READY:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_REMOVED:
      return COMLINK_PORT_UNAVAILABLE;
    // A COM port held by another handle refuses the next open as access denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return COMLINK_PORT_IN_USE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return COMLINK_NO_MEMORY;
    default:
      return COMLINK_ERROR;
  }
}

std::wstring CommDevicePath(std::string_view path) {
  const int number = PortNumberFromName(path);
  // A number outside 0 to kPortCount - 1 counts as no COM name, and the text is then only widened.
  if (number >= 0 && number < kPortCount) {
    return L"\\\\.\\" + common::win32::Wide(path);
  }
  return common::win32::Wide(path);
}

std::unique_ptr<SerialDevice> CreateSerialDevice() {
  // Out of memory gives a null pointer instead of an exception, so the caller has to test it. The
  // new device is still closed.
  return std::unique_ptr<SerialDevice>(new (std::nothrow) CommDevice());
}

CommDevice::~CommDevice() {
  // Close on a closed port counts as a failure, hence the test.
  if (IsOpen()) {
    Close();
  }
}

// Returning the code lets callers record and answer in one statement. A later success does not
// reset last_error_, so it tells of the last recorded failure, not of the last call.
int CommDevice::Fail(int code) {
  last_error_ = code;
  return code;
}

// Has to come straight after the failed call, since another Windows call may overwrite the
// thread's error.
int CommDevice::FailLastError() {
  return Fail(MapWindowsError(::GetLastError()));
}

int CommDevice::Open(int port_number) {
  if (IsOpen()) {
    // The port already open stays open and untouched.
    return Fail(COMLINK_PORT_IN_USE);
  }
  const std::string path = PortDevicePath(port_number);
  if (path.empty()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  // Without FILE_FLAG_OVERLAPPED, the ReadFile and WriteFile calls below may pass a null
  // OVERLAPPED and return only when done or timed out.
  HANDLE handle = ::CreateFileW(CommDevicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return FailLastError();
  }
  // A file or a pipe of that name is no serial port.
  if (::GetFileType(handle) != FILE_TYPE_CHAR || !::GetCommState(handle, &saved_) ||
      !::GetCommTimeouts(handle, &saved_timeouts_)) {
    ::CloseHandle(handle);
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  // Set only now that both saved structures are filled, because Close writes them back whenever
  // IsOpen holds. UseTimeouts below already needs it.
  handle_ = handle;
  // Raw bytes: no character of the line is special until the block says so.
  DCB raw = saved_;
  // Speed, character size, parity and the CTS and DSR output flow stay as the driver had them
  // until ApplyBlock sets them.
  raw.fBinary = TRUE;
  raw.fErrorChar = FALSE;
  raw.fNull = FALSE;
  raw.fAbortOnError = FALSE;
  raw.fOutX = FALSE;
  raw.fInX = FALSE;
  raw.fDsrSensitivity = FALSE;
  if (!::SetCommState(handle_, &raw) || !UseTimeouts(0, false)) {
    // Fetched before CloseHandle, which could replace it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return Fail(MapWindowsError(error));
  }
  errors_ = 0;
  has_peeked_ = false;
  COMSTAT ignored{};
  QueueCounts(ignored);  // errors from before our time are not ours
  // QueueCounts adds to errors_, so it is cleared once more after the call.
  errors_ = 0;
  return COMLINK_OK;
}

// Gives the port back with the settings Open found, which must happen while the handle is still
// valid. Whether the driver accepts them does not change the answer.
int CommDevice::Close() {
  if (!IsOpen()) {
    return Fail(COMLINK_CLOSE_FAILED);
  }
  ::SetCommState(handle_, &saved_);
  ::SetCommTimeouts(handle_, &saved_timeouts_);
  const HANDLE handle = handle_;
  // Cleared before the result is known: even a failed CloseHandle leaves the object closed, and no
  // later call can use the old handle.
  handle_ = INVALID_HANDLE_VALUE;
  has_peeked_ = false;
  if (!::CloseHandle(handle)) {
    return Fail(COMLINK_CLOSE_FAILED);
  }
  return COMLINK_OK;
}

// SetCommTimeouts replaces the whole structure, so the write limit is given again in both modes.
// read_constant_ms counts only when wait_for_first_byte is true.
bool CommDevice::UseTimeouts(DWORD read_constant_ms, bool wait_for_first_byte) {
  COMMTIMEOUTS timeouts{};
  // MAXDWORD alone: a read answers at once with what has arrived. With the
  // multiplier MAXDWORD too, it waits up to the constant for the first byte.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = wait_for_first_byte ? MAXDWORD : 0;
  timeouts.ReadTotalTimeoutConstant = wait_for_first_byte ? read_constant_ms : 0;
  // The write limit is multiplier times length plus constant, here 50 ms whatever the length.
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = kWriteWaitMs;
  return ::SetCommTimeouts(handle_, &timeouts) != 0;
}

int CommDevice::ReadBlock(LineBlock& block) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle_, &dcb)) {
    return FailLastError();
  }
  block.baud = dcb.BaudRate;
  block.byte_size = dcb.ByteSize;
  // A parity number the block does not know reads as 0, none, so that ApplyBlock would take the
  // block back.
  block.parity = dcb.Parity <= SPACEPARITY ? dcb.Parity : 0;
  // Gives 0 for one stop bit, 1 for one and a half, 2 for two. ApplyBlock treats 1 and 2 alike and
  // lets the data bits decide: 2 with five data bits is set as one and a half and reads back as 1.
  block.stop_bits = dcb.StopBits == ONESTOPBIT ? 0 : (dcb.StopBits == ONE5STOPBITS ? 1 : 2);
  block.binary = dcb.fBinary != 0;
  block.parity_check = dcb.fParity != 0;
  block.out_cts_flow = dcb.fOutxCtsFlow != 0;
  block.out_dsr_flow = dcb.fOutxDsrFlow != 0;
  block.dtr_control = static_cast<std::uint8_t>(dcb.fDtrControl);
  // The block knows only 0 to 2 for this line, so toggle mode reads as enabled.
  block.rts_control =
      static_cast<std::uint8_t>(dcb.fRtsControl == RTS_CONTROL_TOGGLE ? RTS_CONTROL_ENABLE : dcb.fRtsControl);
  block.tx_continue_on_xoff = dcb.fTXContinueOnXoff != 0;
  block.out_x = dcb.fOutX != 0;
  block.in_x = dcb.fInX != 0;
  block.error_char_replace = dcb.fErrorChar != 0;
  block.null_strip = dcb.fNull != 0;
  block.abort_on_error = dcb.fAbortOnError != 0;
  block.xon_limit = dcb.XonLim;
  block.xoff_limit = dcb.XoffLim;
  block.xon_char = static_cast<std::uint8_t>(dcb.XonChar);
  block.xoff_char = static_cast<std::uint8_t>(dcb.XoffChar);
  block.eof_char = static_cast<std::uint8_t>(dcb.EofChar);
  block.event_char = static_cast<std::uint8_t>(dcb.EvtChar);
  return COMLINK_OK;
}

// The block is checked before the driver is asked, so a refused one changes nothing on the port.
// With several bad values the speed is reported first, then the data bits.
int CommDevice::ApplyBlock(const LineBlock& block) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (!KnownSpeed(block.baud)) {
    return Fail(COMLINK_BAD_BAUD);
  }
  if (block.byte_size < 5 || block.byte_size > 8) {
    return Fail(COMLINK_BAD_DATA_BITS);
  }
  if (block.parity > SPACEPARITY) {
    return Fail(COMLINK_ERROR);
  }
  // Starting from the driver's present state keeps what the block does not set, such as ErrorChar.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle_, &dcb)) {
    return FailLastError();
  }
  dcb.BaudRate = block.baud;
  dcb.ByteSize = block.byte_size;
  dcb.Parity = block.parity;
  // With five data bits the UART's "two stop bits" is one and a half.
  dcb.StopBits = block.stop_bits == 0 ? ONESTOPBIT : (block.byte_size == 5 ? ONE5STOPBITS : TWOSTOPBITS);
  dcb.fBinary = TRUE;  // the only mode Windows' drivers have
  dcb.fParity = block.parity_check ? TRUE : FALSE;
  dcb.fOutxCtsFlow = block.out_cts_flow ? TRUE : FALSE;
  dcb.fOutxDsrFlow = block.out_dsr_flow ? TRUE : FALSE;
  // The block's 0 disabled, 1 enabled, 2 handshake are the DCB's own numbers.
  dcb.fDtrControl = (block.dtr_control <= kControlHandshake ? block.dtr_control : kControlEnabled) & 3U;
  // Numbers past handshake fall back to disabled here, but to enabled for DTR above. The mask
  // keeps the value within the two-bit field.
  dcb.fRtsControl = (block.rts_control <= kControlHandshake ? block.rts_control : kControlDisabled) & 3U;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = block.tx_continue_on_xoff ? TRUE : FALSE;
  dcb.fOutX = block.out_x ? TRUE : FALSE;
  dcb.fInX = block.in_x ? TRUE : FALSE;
  dcb.fErrorChar = block.error_char_replace ? TRUE : FALSE;
  dcb.fNull = block.null_strip ? TRUE : FALSE;
  dcb.fAbortOnError = block.abort_on_error ? TRUE : FALSE;
  dcb.XonLim = block.xon_limit;
  dcb.XoffLim = block.xoff_limit;
  dcb.XonChar = static_cast<char>(block.xon_char);
  dcb.XoffChar = static_cast<char>(block.xoff_char);
  dcb.EofChar = static_cast<char>(block.eof_char);
  dcb.EvtChar = static_cast<char>(block.event_char);
  if (!::SetCommState(handle_, &dcb)) {
    // The speed was checked above, so the driver objects to the character
    // size or to something without a closer code.
    return Fail(block.byte_size != 8 ? COMLINK_BAD_DATA_BITS : COMLINK_ERROR);
  }
  return COMLINK_OK;
}

int CommDevice::SetQueueSizes(int receive_size, int transmit_size) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  // One size of zero or less is enough to skip the request for both queues.
  if (receive_size <= 0 || transmit_size <= 0) {
    return COMLINK_OK;  // nothing asked: the driver keeps its own sizes
  }
  // Only a recommendation to the driver; one that keeps fixed queues refuses
  // it, which leaves the port's own limits in charge.
  ::SetupComm(handle_, static_cast<DWORD>(receive_size), static_cast<DWORD>(transmit_size));
  return COMLINK_OK;
}

// ClearCommError wipes the driver's error flags as it reports them, so every call must add them to
// errors_. If InputWaiting meets a framing error, the next TakeErrors still returns kErrorFraming,
// and the one after that does not unless it happened again.
bool CommDevice::QueueCounts(COMSTAT& status) {
  DWORD errors = 0;
  if (!::ClearCommError(handle_, &errors, &status)) {
    return false;
  }
  if ((errors & CE_RXOVER) != 0)
    errors_ |= kErrorOverflow;
  if ((errors & CE_OVERRUN) != 0)
    errors_ |= kErrorOverrun;
  if ((errors & CE_RXPARITY) != 0)
    errors_ |= kErrorParity;
  if ((errors & CE_FRAME) != 0)
    errors_ |= kErrorFraming;
  if ((errors & CE_BREAK) != 0)
    errors_ |= kErrorBreak;
  return true;
}

std::uint32_t CommDevice::TakeErrors() {
  if (!IsOpen()) {
    return 0;
  }
  COMSTAT ignored{};
  // A failed query is ignored: the errors gathered earlier are still handed out.
  QueueCounts(ignored);
  const std::uint32_t bits = errors_;
  errors_ = 0;
  return bits;
}

int CommDevice::InputWaiting() {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  COMSTAT status{};
  if (!QueueCounts(status)) {
    return FailLastError();
  }
  // The peeked byte has left the driver's queue but not reached the caller. With three bytes
  // queued and one peeked the answer is 4.
  return static_cast<int>(status.cbInQue) + (has_peeked_ ? 1 : 0);
}

int CommDevice::OutputWaiting() {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  COMSTAT status{};
  if (!QueueCounts(status)) {
    return FailLastError();
  }
  return static_cast<int>(status.cbOutQue);
}

int CommDevice::SetLine(Line line, bool on) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  // Any line other than kDtr is taken as RTS.
  const DWORD function = line == Line::kDtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
  if (!::EscapeCommFunction(handle_, function)) {
    return FailLastError();
  }
  return COMLINK_OK;
}

int CommDevice::SetBreak(bool on) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  // The break lasts until a call with false ends it; nothing here times it.
  if (!::EscapeCommFunction(handle_, on ? SETBREAK : CLRBREAK)) {
    return FailLastError();
  }
  return COMLINK_OK;
}

int CommDevice::ModemStatus(std::uint8_t& bits) {
  // Cleared before any test, so a failing call leaves no old bits with the caller.
  bits = 0;
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  DWORD lines = 0;
  if (!::GetCommModemStatus(handle_, &lines)) {
    // A device without modem lines (an adapter, a pseudo-terminal under Wine).
    return COMLINK_NOT_SUPPORTED;
  }
  if ((lines & MS_CTS_ON) != 0)
    bits |= kModemCts;
  if ((lines & MS_DSR_ON) != 0)
    bits |= kModemDsr;
  if ((lines & MS_RING_ON) != 0)
    bits |= kModemRi;
  if ((lines & MS_RLSD_ON) != 0)
    bits |= kModemDcd;
  return COMLINK_OK;
}

int CommDevice::Purge(bool receive, bool transmit) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  DWORD flags = 0;
  if (receive) {
    flags |= PURGE_RXABORT | PURGE_RXCLEAR;
    // The peeked byte belongs to the receive queue; kept, it would turn up in the next Read as old
    // data.
    has_peeked_ = false;
  }
  if (transmit) {
    flags |= PURGE_TXABORT | PURGE_TXCLEAR;
  }
  // With neither direction asked there is nothing to do, and the answer is success.
  if (flags != 0 && !::PurgeComm(handle_, flags)) {
    return FailLastError();
  }
  return COMLINK_OK;
}

int CommDevice::Write(const std::uint8_t* data, int length) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (length <= 0) {
    return 0;
  }
  DWORD written = 0;
  if (!::WriteFile(handle_, data, static_cast<DWORD>(length), &written, nullptr)) {
    return FailLastError();
  }
  // Running out of time is no failure to WriteFile: the count is then below length, possibly 0,
  // and the caller must send the rest again.
  return static_cast<int>(written);
}

int CommDevice::Read(std::uint8_t* data, int length) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (length <= 0) {
    return 0;
  }
  // The peeked byte is the oldest and goes first. With room for 10, one byte peeked and four in
  // the driver, the answer is 5; with room for 1 the driver is not asked.
  int taken = 0;
  if (has_peeked_) {
    data[0] = peeked_;
    has_peeked_ = false;
    taken = 1;
  }
  DWORD got = 0;
  if (taken < length &&
      !::ReadFile(handle_, data + taken, static_cast<DWORD>(length - taken), &got, nullptr)) {
    // The peeked byte is already in data, so it is reported rather than lost, and the failure is
    // not recorded.
    return taken > 0 ? taken : FailLastError();
  }
  return taken + static_cast<int>(got);
}

int CommDevice::SendImmediate(std::uint8_t byte) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  // The byte goes ahead of those waiting in the driver's output queue. Every refusal gets the same
  // general code.
  return ::TransmitCommChar(handle_, static_cast<char>(byte)) ? COMLINK_OK : Fail(COMLINK_ERROR);
}

// Answers 1 when a byte can be read, 0 when the time ran out, or a negative code. For example,
// with 200 ms given and a byte after 30, it returns 1 at once, and the next Read hands that byte
// out.
int CommDevice::WaitReadable(int timeout_ms) {
  if (!IsOpen()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  // Counts a byte peeked earlier too, so the read below is reached only while peeked_ is free and
  // cannot overwrite it.
  const int waiting = InputWaiting();
  if (waiting != 0) {
    return waiting > 0 ? 1 : waiting;
  }
  if (timeout_ms <= 0) {
    return 0;
  }
  // The driver waits for the first byte, up to the time given (MAXDWORD
  // itself would mean "no wait" again).
  const DWORD wait =
      static_cast<DWORD>(timeout_ms) < MAXDWORD ? static_cast<DWORD>(timeout_ms) : MAXDWORD - 1;
  if (!UseTimeouts(wait, true)) {
    return FailLastError();
  }
  DWORD got = 0;
  const bool read = ::ReadFile(handle_, &peeked_, 1, &got, nullptr) != 0;
  // Kept before UseTimeouts makes its own Windows call; it matters only if the read failed.
  const DWORD error = ::GetLastError();
  // Done before either return, since otherwise the next Read would wait as well.
  UseTimeouts(0, false);
  if (!read) {
    return Fail(MapWindowsError(error));
  }
  // A read that succeeds with no byte means the wait ran out.
  has_peeked_ = got == 1;
  return has_peeked_ ? 1 : 0;
}

}  // namespace tarvo::comlink
