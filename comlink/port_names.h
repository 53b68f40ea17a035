#pragma once

#include <string>

namespace tarvo::comlink {

// The programs name serial ports "COM1" ... "COM66", port numbers 0 ... 65.
inline constexpr int kPortCount = 66;

// The folder where users map COM names to devices: $TARVO_PORTS_DIR when set and not
// empty, else $XDG_CONFIG_HOME/Velmar/ports, else $HOME/.config/Velmar/ports. Empty when
// none of these variables is usable. The folder need not exist.
std::string PortsDirectory();

// "COM<n+1>", or an empty string for a number outside 0..65.
std::string PortName(int port_number);

// The device that port number n opens: <ports directory>/COM<n+1> when that entry exists
// (normally a symlink to /dev/ttyUSB0, a pseudo-terminal, ...), else /dev/ttyS<n>. Empty
// for a number outside 0..65.
std::string PortDevicePath(int port_number);

}  // namespace tarvo::comlink
