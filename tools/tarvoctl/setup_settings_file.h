// The setup program's settings file as tarvoctl opens it. On Linux through
// Qt's own settings class, as the window program beside it does, so both
// honour one lock file; on Windows, where tarvoctl has no QtCore, through
// the plain store that reads and writes the same file.
#pragma once

#include <memory>
#include <string>

#include "setup/settings.h"

namespace tarvo::ctl {

// The store of the user's settings file (an empty path when no config
// folder is known: reads find nothing, writes fail).
std::unique_ptr<setup::SettingsStore> OpenSetupSettings();
// Its path, for the messages.
std::string SetupSettingsPath();

}  // namespace tarvo::ctl
