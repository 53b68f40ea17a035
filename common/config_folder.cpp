#include "common/config_folder.h"

#include <cstdlib>

namespace tarvo::common {

std::optional<std::filesystem::path> UserConfigFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::filesystem::path(config);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".config";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> VendorConfigFolder() {
  auto folder = UserConfigFolder();
  if (folder) {
    *folder /= "Velmar";
  }
  return folder;
}

}  // namespace tarvo::common
