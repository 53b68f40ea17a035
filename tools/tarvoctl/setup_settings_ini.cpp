/*
 * Opens the setup settings through the plain INI store; both functions use its DefaultPath, so
 * messages name the file opened.
 */
#include <memory>
#include <string>

#include "setup/store/ini_settings_store.h"
#include "tools/tarvoctl/setup_settings_file.h"

namespace tarvo::ctl {

std::unique_ptr<setup::SettingsStore> OpenSetupSettings() {
  return std::make_unique<setup::IniSettingsStore>(setup::IniSettingsStore::DefaultPath());
}

std::string SetupSettingsPath() {
  return setup::IniSettingsStore::DefaultPath();
}

}  // namespace tarvo::ctl
