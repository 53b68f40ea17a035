/*
 * Opens the setup settings through the Qt store; both functions use its DefaultPath, so messages
 * name the file opened.
 */
#include <memory>
#include <string>

#include "setup/store/qt/settings_store.h"
#include "tools/tarvoctl/setup_settings_file.h"

namespace tarvo::ctl {

std::unique_ptr<setup::SettingsStore> OpenSetupSettings() {
  return std::make_unique<setup::QtSettingsStore>(setup::QtSettingsStore::DefaultPath());
}

std::string SetupSettingsPath() {
  return setup::QtSettingsStore::DefaultPath();
}

}  // namespace tarvo::ctl
