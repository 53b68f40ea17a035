// Where a COM name leads on Windows: the system's own COM names, which the
// serial drivers register; the Linux ports folder plays no part.
#include "comlink/port_names.h"

#include <string>
#include <vector>

#include <windows.h>

#include "comlink/win32/comm_device.h"
#include "common/win32/windows_text.h"

namespace tarvo::comlink {

std::string PortDevicePath(int port_number) {
  if (port_number == kDevicePathPort) {
    return GivenDevicePath();
  }
  const std::string name = PortName(port_number);
  return name.empty() ? std::string() : "\\\\.\\" + name;
}

std::string PortDestination(std::string_view name) {
  const int port = PortNumberFromName(name);
  if (port == kNoSuchPort) {
    return {};
  }
  const std::string path = PortDevicePath(port);
  // The DOS device of a COM name is the driver's device ("\Device\Serial0");
  // the path itself where the system knows no such name.
  std::wstring device = CommDevicePath(path);
  if (device.starts_with(L"\\\\.\\")) {
    device.erase(0, 4);
  }
  std::vector<wchar_t> target(1024);
  const DWORD length = ::QueryDosDeviceW(device.c_str(), target.data(), static_cast<DWORD>(target.size()));
  if (length == 0 || target[0] == L'\0') {
    return path;
  }
  return common::win32::Narrow(target.data());
}

}  // namespace tarvo::comlink
