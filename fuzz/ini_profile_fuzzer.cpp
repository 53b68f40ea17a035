// The INI profile is a text file the user edits by hand; it is read from a
// file, so each input is written to one first.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

#include "config/link/line_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tarvo-ini-fuzz-" + std::to_string(::getpid()) + ".ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (const auto keys = tarvo::link::ReadIniSection(path, "Settings")) {
    tarvo::link::LineProfileFromKeys(*keys);
  }
  tarvo::link::LoadLineProfile({path});
  return 0;
}
