#pragma once

#include <string>
#include <string_view>

namespace tarvo::comlink {

// The programs name serial ports "COM1" ... "COM66", port numbers 0 ... 65.
inline constexpr int kPortCount = 66;

// The port number the programs use for a name that names no port; opening it fails.
inline constexpr int kNoSuchPort = 100;

// The number of the one device this process was given by its path (UseDevicePath),
// beside the COM numbers so that it takes none of them.
inline constexpr int kDevicePathPort = kPortCount;

// The folder where users map COM names to devices on Linux (Windows has its own COM
// names and never looks there): $TARVO_PORTS_DIR when set and not
// empty, else <user config folder>/Velmar/ports (common/config_folder.h: an absolute
// $XDG_CONFIG_HOME, else $HOME/.config). Empty when none of these variables is usable.
// The folder need not exist.
std::string PortsDirectory();

// "COM<n+1>", or an empty string for a number outside 0..65.
std::string PortName(int port_number);

// The port number of a name: "COM1" ... "COM66" give 0 ... 65, the path given to
// UseDevicePath gives kDevicePathPort, anything else (also "com1", "COM67", "COM01",
// "COM1 ") gives kNoSuchPort. Only the exact names: a prefix rule would take "COM67"
// for COM6.
int PortNumberFromName(std::string_view name);

// A command line may name a device ("/dev/ttyUSB0") where the windows keep COM names.
// From now on this process takes `device_path` as a port name of its own, number
// kDevicePathPort, that opens that device; the ports folder and the COM names stay
// as they are. An empty path forgets it. Call it before ports are opened.
void UseDevicePath(std::string_view device_path);

// The path UseDevicePath holds now; empty when none.
std::string GivenDevicePath();

// The device that port number n opens: on Windows the system's own "\\.\COM<n+1>" (the
// form that reaches COM10 and above too); on Linux <ports directory>/COM<n+1> when that
// entry exists (normally a symlink to /dev/ttyUSB0, a pseudo-terminal, ...), else
// /dev/ttyS<n>. Empty
// for a number outside 0..65, except kDevicePathPort while UseDevicePath holds a path.
std::string PortDevicePath(int port_number);

// Where the port named `name` ("COM1" ... "COM66") leads on this machine: "/dev/ttyS0",
// or the target of its ports-folder link (a dangling link as it stands); on Windows the
// driver's device ("\Device\Serial0"), or the "\\.\COM<n>" path where the system
// knows no such port. Empty for any other name, so the windows can show it beside their
// port lists.
std::string PortDestination(std::string_view name);

}  // namespace tarvo::comlink
