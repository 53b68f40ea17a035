#pragma once

// The encoder properties dialog's rules without its widgets: the port list
// and how a stored port name picks its entry, the address field's reading of
// a stored address, the TCP port check, and the program version text.

#include <string>
#include <string_view>
#include <vector>

namespace tarvo::shell {

// "COM1" … "COM16", then "TCP/IP".
inline constexpr int kDialogSerialPorts = 16;
std::vector<std::string> PortListEntries();

// The first entry that begins with `port_name`, compared without case ("COM1"
// picks "COM1", not "COM10"); an empty name picks "TCP/IP". -1 when none
// begins with it.
int PortEntryIndex(const std::vector<std::string>& entries, std::string_view port_name);

// Where a COM entry leads on this machine ("/dev/ttyS0", or the target of the
// ports-folder link); empty for "TCP/IP".
std::string PortDestination(std::string_view entry);

// A stored address as the address field shows it: up to four decimal parts
// separated by "."; missing parts come from 127.0.0.1, each part is cut to 8
// bits. "" gives "127.0.0.1", "10.1" gives "10.1.0.1".
std::string AddressFieldText(std::string_view stored);

// True when the TCP port text is a number 0 … 65535 or empty.
bool IsValidTcpPort(std::string_view text);

// "%u.%u%u" of a version major.minor.patch: 1.2.6 gives "1.26".
std::string VersionText(unsigned major, unsigned minor, unsigned patch);

}  // namespace tarvo::shell
