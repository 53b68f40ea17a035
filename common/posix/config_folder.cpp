// The user's folders by the XDG base directory rules.
#include "common/config_folder.h"

#include <cstdlib>

namespace tarvo::common {

namespace {

// The variable when it holds an absolute path, else `fallback` below HOME
// when HOME is set and not empty.
std::optional<std::filesystem::path> XdgFolder(const char* variable, const char* fallback) {
  if (const char* folder = std::getenv(variable); folder != nullptr && folder[0] == '/') {
    return std::filesystem::path(folder);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / fallback;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> UserConfigFolder() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> SystemVendorConfigFolder() {
  return std::filesystem::path("/etc/xdg/Velmar");
}

std::optional<std::filesystem::path> UserDataFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

}  // namespace tarvo::common
