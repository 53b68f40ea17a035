/*
 * Puts the vendor's folder below the user's; without one, answers nothing.
 */
#include "common/config_folder.h"

namespace tarvo::common {

std::optional<std::filesystem::path> VendorConfigFolder() {
  auto folder = UserConfigFolder();
  if (folder) {
    *folder /= "Velmar";
  }
  return folder;
}

}  // namespace tarvo::common
