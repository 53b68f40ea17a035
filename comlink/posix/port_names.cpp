#include "comlink/port_names.h"

#include <cstdlib>

#include <sys/stat.h>

namespace tarvo::comlink {
namespace {

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

}  // namespace

std::string PortsDirectory() {
  if (const char* dir = NonEmptyEnv("TARVO_PORTS_DIR")) {
    return dir;
  }
  if (const char* config = NonEmptyEnv("XDG_CONFIG_HOME")) {
    return std::string(config) + "/Velmar/ports";
  }
  if (const char* home = NonEmptyEnv("HOME")) {
    return std::string(home) + "/.config/Velmar/ports";
  }
  return {};
}

std::string PortName(int port_number) {
  if (port_number < 0 || port_number >= kPortCount) {
    return {};
  }
  return "COM" + std::to_string(port_number + 1);
}

std::string PortDevicePath(int port_number) {
  const std::string name = PortName(port_number);
  if (name.empty()) {
    return {};
  }
  const std::string dir = PortsDirectory();
  if (!dir.empty()) {
    // lstat, not stat: a mapping to a device that is unplugged must still win over
    // /dev/ttyS<n>, so that opening fails instead of talking to the wrong port.
    const std::string mapped = dir + "/" + name;
    struct stat info {};
    if (::lstat(mapped.c_str(), &info) == 0) {
      return mapped;
    }
  }
  return "/dev/ttyS" + std::to_string(port_number);
}

}  // namespace tarvo::comlink
