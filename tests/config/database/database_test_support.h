#pragma once

// Temporary working directories with a LocationData tree for the database and shell tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// What tells one file from another on its volume (the inode, or the file
// index on Windows): a file replaced by another has a new one. 0 when the
// file cannot be looked at.
inline std::uint64_t FileIdentity(const std::filesystem::path& path) {
#ifdef _WIN32
  HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = ::GetFileInformationByHandle(handle, &information) != FALSE;
  ::CloseHandle(handle);
  return known ? (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow : 0;
#else
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_ino) : 0;
#endif
}

}  // namespace tarvo::test_support
