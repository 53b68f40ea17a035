#include "comlink/port_names.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "common/config_folder.h"

namespace tarvo::comlink {
namespace {

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

// Set once from the command line, read by every thread that opens a port.
std::mutex g_device_path_mutex;
std::string g_device_path;

}  // namespace

std::string GivenDevicePath() {
  const std::lock_guard lock(g_device_path_mutex);
  return g_device_path;
}

std::string PortsDirectory() {
  if (const char* dir = NonEmptyEnv("TARVO_PORTS_DIR")) {
    return dir;
  }
  if (const auto folder = common::VendorConfigFolder()) {
    return (*folder / "ports").string();
  }
  return {};
}

std::string PortName(int port_number) {
  if (port_number < 0 || port_number >= kPortCount) {
    return {};
  }
  return "COM" + std::to_string(port_number + 1);
}

void UseDevicePath(std::string_view device_path) {
  const std::lock_guard lock(g_device_path_mutex);
  g_device_path = device_path;
}

int PortNumberFromName(std::string_view name) {
  if (!name.empty() && name == GivenDevicePath()) {
    return kDevicePathPort;
  }
  if (name.size() < 4 || name.size() > 5 || name.substr(0, 3) != "COM" || name[3] == '0') {
    return kNoSuchPort;
  }
  int number = 0;
  const char* first = name.data() + 3;
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last || number < 1 || number > kPortCount) {
    return kNoSuchPort;
  }
  return number - 1;
}

}  // namespace tarvo::comlink
