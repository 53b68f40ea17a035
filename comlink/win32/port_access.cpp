// Why a COM port does not open on Windows. Ports have no group to join, so
// only another program holding the port remains to be told.
#include "comlink/port_access.h"

#include <windows.h>

#include "comlink/port_names.h"
#include "comlink/serial_port.h"
#include "comlink/win32/comm_device.h"

namespace tarvo::comlink {

std::optional<std::string> PortAccessDeniedGroup(int /*port_number*/) {
  return std::nullopt;
}

bool PortHeldElsewhere(int port_number) {
  const std::string path = PortDevicePath(port_number);
  if (path.empty() || IsPortOpenInThisProcess(port_number)) {
    return false;
  }
  // Asked the way the open asks: Windows lets one handle have a COM port and
  // refuses every other open with "access denied".
  HANDLE handle = ::CreateFileW(CommDevicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  ::CloseHandle(handle);
  return false;
}

}  // namespace tarvo::comlink
