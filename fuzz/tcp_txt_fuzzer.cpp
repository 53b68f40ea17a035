// tcp.txt of an encoder folder, as anyone may have edited it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/database/location_database.h"
#include "config/link/connection_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::link::ConnectionSettings settings;
  settings.PortName.clear();
  settings.IpAddress.clear();
  settings.TcpPort.clear();
  tarvo::database::ParseConnectionFile(std::string_view(reinterpret_cast<const char*>(data), size), settings);
  return 0;
}
