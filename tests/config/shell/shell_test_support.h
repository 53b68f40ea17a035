#pragma once

// Temporary working directories with a LocationData tree for the shell tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace tarvo::shell::testing_support {

class TempWorkingDirectory {
 public:
  TempWorkingDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-shell-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  TempWorkingDirectory(const TempWorkingDirectory&) = delete;
  TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;
  ~TempWorkingDirectory() {
    std::error_code error;
    // Tests may leave read-only folders behind.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path_, error);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Data() const { return path_ / "LocationData"; }

  std::filesystem::path MakeEncoder(std::string_view location, std::string_view encoder) const {
    auto folder = Data() / location / encoder;
    std::filesystem::create_directories(folder);
    return folder;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Image>
std::string AsText(const Image& image) {
  return std::string(image.begin(), image.end());
}

// Root ignores folder permissions, so a read-only folder cannot make a save
// fail for it.
inline bool PermissionsAreEnforced() {
  return ::geteuid() != 0;
}

}  // namespace tarvo::shell::testing_support
