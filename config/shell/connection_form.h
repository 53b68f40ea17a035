#pragma once

// The encoder properties dialog's rules without its widgets: the port list
// and how a stored port name picks its entry, the address field's reading of
// a stored address, the TCP port check, and the program version text.

#include <optional>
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

// A stored address as the address field shows it: up to four decimal parts
// separated by "."; missing parts come from 127.0.0.1. A part above 255 is
// shown as it stands, so that the field marks it instead of turning it into
// another encoder's address. "" gives "127.0.0.1", "10.1" gives "10.1.0.1".
std::string AddressFieldText(std::string_view stored);

// The address the field means, the one OK stores and Ping pings: four parts,
// blank or missing parts read as 0 ("10..5" gives "10.0.5.0"). Nothing when
// a part is above 255 or the text is not up to four dotted decimal parts.
std::optional<std::string> AddressOfField(std::string_view field);

// True when the TCP port text is a number 0 … 65535 or empty.
bool IsValidTcpPort(std::string_view text);

// "%u.%u%u" of a version major.minor.patch: 1.2.6 gives "1.26".
std::string VersionText(unsigned major, unsigned minor, unsigned patch);

}  // namespace tarvo::shell
