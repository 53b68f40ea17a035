#pragma once

// Why a serial port whose device is there still does not open: its file's
// permissions refuse this user, or another program holds it. On Linux serial devices belong to a group
// (normally "dialout") whose members may open them; a user outside it gets
// EACCES, and the plain "kann nicht geöffnet werden" leaves them guessing.
// The result codes stay as they are (-828 for every platform refusal); this
// is the extra word the messages add.

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::comlink {

// For port number n (0 is COM1), looked up as PortDevicePath does: when the
// device exists but this process may not open it for reading and writing,
// the name of the group the device belongs to (empty when that group has no
// name); nothing when it may be opened, when there is no device, or for a
// number that names no port.
std::optional<std::string> PortAccessDeniedGroup(int port_number);

// What each program's "kann nicht geöffnet werden" message puts before its
// closing mark for the port named `port_name` ("COM3"): " ( Zugriff
// verweigert: Mitglied der Gruppe 'dialout' werden )" with the device's group
// when PortAccessDeniedGroup finds one refusing this user, else nothing. A
// group without a name is called "dialout", Debian's group for serial devices.
std::string PortAccessDeniedNote(std::string_view port_name);

// For port number n, looked up as PortDevicePath does: whether another
// program holds the device now, so that opening it fails (its exclusive
// open refuses us with EBUSY, or it holds the device's lock that every open
// of this library takes). False when this process holds it itself.
bool PortHeldElsewhere(int port_number);

// " ( belegt von einem anderen Programm )" for the port named `port_name`
// when PortHeldElsewhere finds it held, else nothing; the same place in the
// messages as PortAccessDeniedNote.
std::string PortBusyNote(std::string_view port_name);

// The note that says why the port named `port_name` did not open: the
// refused permission first (nothing else matters until the user may open
// it), then another program holding it, else nothing.
std::string PortRefusalNote(std::string_view port_name);

}  // namespace tarvo::comlink
