// Where a COM name leads on Linux: the ports folder's entry, else the
// serial driver's own device.
#include "comlink/port_names.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace tarvo::comlink {

std::string PortDevicePath(int port_number) {
  if (port_number == kDevicePathPort) {
    return GivenDevicePath();
  }
  const std::string name = PortName(port_number);
  if (name.empty()) {
    return {};
  }
  const std::string dir = PortsDirectory();
  if (!dir.empty()) {
    // lstat, not stat: a mapping to a device that is unplugged must still win over
    // /dev/ttyS<n>, so that opening fails instead of talking to the wrong port.
    std::string mapped = dir + "/" + name;
    struct stat info {};
    if (::lstat(mapped.c_str(), &info) == 0) {
      return mapped;
    }
  }
  return "/dev/ttyS" + std::to_string(port_number);
}

std::string PortDestination(std::string_view name) {
  const int port = PortNumberFromName(name);
  if (port == kNoSuchPort) {
    return {};
  }
  std::string device = PortDevicePath(port);
  std::error_code error;
  const auto target = std::filesystem::canonical(device, error);
  return error ? device : target.string();
}

}  // namespace tarvo::comlink
