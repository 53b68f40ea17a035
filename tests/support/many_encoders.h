#pragma once

// A location database of many encoders in a folder of its own, for the
// benchmarks of the tree and of TarvoConfig's start: "Standort L/EncE" with a
// tcp.txt each, removed with the object.

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temporary_folder.h"

namespace tarvo::test_support {

class ManyEncoders {
 public:
  ManyEncoders(int locations, int encoders_per_location) {
    for (int location = 0; location < locations; ++location) {
      for (int encoder = 0; encoder < encoders_per_location; ++encoder) {
        const std::filesystem::path folder = folder_.path() / "LocationData" /
                                             ("Standort " + std::to_string(location)) /
                                             ("Enc" + std::to_string(encoder));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "tcp.txt", std::ios::binary)
            << "10.0." << location % 250 << '.' << encoder + 1 << "\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n";
      }
    }
  }

  // Empty when no folder could be made.
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TemporaryFolder folder_{"tarvo-bench-database"};
};

}  // namespace tarvo::test_support
