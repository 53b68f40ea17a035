#pragma once

// Connection settings of one encoder, as kept in its tcp.txt and handed to
// the device link for one operation.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::link {

// The port name that selects the TCP transport (compared exactly).
inline constexpr std::string_view kTcpPortName = "TCP/IP";

struct ConnectionSettings {
  std::string PortName;   // "TCP/IP", or a serial port name such as "COM1"
  std::string IpAddress;  // dotted IPv4 address (also tried as a host name)
  std::string TcpPort;    // decimal text as typed; may be empty
  // Speed index 0 to 5: 1200, 2400, 4800, 9600, 19200, 38400 baud. The start
  // values are those of an encoder whose tcp.txt was never read.
  std::int32_t SpeedIndex = 3;
  std::int32_t ReadAck = 2;  // any non-zero value: wait for acknowledgements

  bool UsesTcp() const { return PortName == kTcpPortName; }

  bool operator==(const ConnectionSettings&) const = default;
};

}  // namespace tarvo::link
