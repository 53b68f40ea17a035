#pragma once

// Result codes and line codes shared by every operation of the serial port library.
// An operation answers 0 (or a non-negative count or value) on success and one of the
// negative codes below on failure; nothing throws.

namespace tarvo::comlink {

inline constexpr int COMLINK_OK = 0;
inline constexpr int COMLINK_ERROR = -801;
inline constexpr int COMLINK_TIMEOUT = -802;
inline constexpr int COMLINK_NOT_SUPPORTED = -803;
inline constexpr int COMLINK_TX_FULL = -805;
inline constexpr int COMLINK_BREAK_FAILED = -827;
inline constexpr int COMLINK_PORT_UNAVAILABLE = -828;
inline constexpr int COMLINK_CLOSE_FAILED = -829;
inline constexpr int COMLINK_BAD_INPUT_FLOW = -830;
inline constexpr int COMLINK_BAD_OUTPUT_FLOW = -832;
inline constexpr int COMLINK_NO_MEMORY = -836;
inline constexpr int COMLINK_PORT_IN_USE = -838;
inline constexpr int COMLINK_BAD_BAUD = -839;
inline constexpr int COMLINK_BAD_PARITY = -840;
inline constexpr int COMLINK_BAD_STOP_BITS = -841;
inline constexpr int COMLINK_BAD_DATA_BITS = -842;

// One numbering for flow-control methods, lines to set or query and error conditions.
inline constexpr int LINE_NONE = 0;
inline constexpr int LINE_XONXOFF = 1;
inline constexpr int LINE_DTR = 3;
inline constexpr int LINE_RTS = 4;
inline constexpr int LINE_BREAK = 7;
inline constexpr int LINE_CTS = 12;
inline constexpr int LINE_DSR = 13;
inline constexpr int LINE_RI = 14;
inline constexpr int LINE_DCD = 15;
inline constexpr int LINE_DCTS = 17;
inline constexpr int LINE_DDSR = 18;
inline constexpr int LINE_DRI = 19;
inline constexpr int LINE_DDCD = 20;
inline constexpr int LINE_OE = 25;
inline constexpr int LINE_PE = 26;
inline constexpr int LINE_FE = 27;
inline constexpr int LINE_BD = 28;
inline constexpr int LINE_OV = 31;

// Accumulated line error bits of a port (as the platform reports them).
inline constexpr unsigned kErrorOverflow = 0x01;
inline constexpr unsigned kErrorOverrun = 0x02;
inline constexpr unsigned kErrorParity = 0x04;
inline constexpr unsigned kErrorFraming = 0x08;
inline constexpr unsigned kErrorBreak = 0x10;

// Modem status bits as kept by a port.
inline constexpr unsigned kModemCts = 0x10;
inline constexpr unsigned kModemDsr = 0x20;
inline constexpr unsigned kModemRi = 0x40;
inline constexpr unsigned kModemDcd = 0x80;

// Event mask bits understood by SerialPort::SetEventMask / WaitEvent.
inline constexpr unsigned kEventRxChar = 0x0001;
inline constexpr unsigned kEventRxFlag = 0x0002;
inline constexpr unsigned kEventTxEmpty = 0x0004;
inline constexpr unsigned kEventCts = 0x0008;
inline constexpr unsigned kEventDsr = 0x0010;
inline constexpr unsigned kEventDcd = 0x0020;
inline constexpr unsigned kEventBreak = 0x0040;
inline constexpr unsigned kEventError = 0x0080;
inline constexpr unsigned kEventRing = 0x0100;

}  // namespace tarvo::comlink
