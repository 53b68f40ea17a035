#pragma once

// Temporary working directories with a LocationData tree for the database and shell tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/file_identity.h"
#include "support/temporary_folder.h"

namespace tarvo::test_support {

// A working directory with a LocationData tree.
class TempWorkingDirectory {
 public:
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path Data() const { return path() / "LocationData"; }

  std::filesystem::path MakeEncoder(std::string_view location, std::string_view encoder) const {
    auto folder = Data() / location / encoder;
    std::filesystem::create_directories(folder);
    return folder;
  }

 private:
  TemporaryFolder folder_{"tarvo-database"};
};

template <typename Image>
std::string AsText(const Image& image) {
  return std::string(image.begin(), image.end());
}

// Root ignores folder permissions, so a read-only folder cannot make a save
// fail for it. On Windows a file without write permission is one with the
// read-only attribute, which binds every user.
inline bool PermissionsAreEnforced() {
#ifdef _WIN32
  return true;
#else
  return ::geteuid() != 0;
#endif
}

}  // namespace tarvo::test_support
