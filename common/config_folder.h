#pragma once

#include <filesystem>
#include <optional>

namespace tarvo::common {

// The user's configuration folder: on Windows %APPDATA% when it holds an
// absolute path; on Linux $XDG_CONFIG_HOME when it holds an absolute path,
// else $HOME/.config when HOME is set and not empty. A relative or empty
// XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask. Nothing
// when no variable is usable. The folder need not exist.
std::optional<std::filesystem::path> UserConfigFolder();

// The folder of the company's files inside it: <config folder>/Velmar.
std::optional<std::filesystem::path> VendorConfigFolder();

// The company's folder for every user of the machine, where an
// administrator puts the files that hold unless a user's own say otherwise:
// /etc/xdg/Velmar on Linux; %ProgramData%\Velmar on Windows, nothing when
// ProgramData holds no absolute path.
std::optional<std::filesystem::path> SystemVendorConfigFolder();

// The user's data folder, by the same rules: %LOCALAPPDATA% on Windows;
// $XDG_DATA_HOME when it holds an absolute path, else $HOME/.local/share.
// Nothing when neither is usable.
std::optional<std::filesystem::path> UserDataFolder();

}  // namespace tarvo::common
