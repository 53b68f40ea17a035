// The setup program's settings in Qt's INI settings file for organisation
// "Velmar" and application "TarvoSetup" (group "Settings"). The window
// program and tarvoctl both go through here, so Qt's file lock keeps them
// from losing each other's updates.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "setup/settings.h"

namespace tarvo::setup {

class QtSettingsStore : public SettingsStore {
 public:
  // `path` is the settings file; it and its folder need not exist yet.
  explicit QtSettingsStore(std::string path);

  // <user config folder>/Velmar/TarvoSetup.conf (common/config_folder.h), the
  // file Qt itself picks for the organisation and application; empty when no
  // config folder is known.
  static std::string DefaultPath();

  const std::string& Path() const { return path_; }

  // The file is read anew on every call, so changes made by another program
  // are seen at once. A missing or unreadable file holds no values.
  std::optional<std::string> ReadText(std::string_view name) override;
  // A value that reads as a whole decimal number (blanks around it allowed)
  // within 32 bits; nothing otherwise.
  std::optional<int32_t> ReadNumber(std::string_view name) override;
  // Stores the value and writes the file at once, under Qt's lock, merging
  // what another program wrote meanwhile. 0, or -1 when the file (or its
  // folder) could not be written.
  int WriteText(std::string_view name, std::string_view value) override;
  int WriteNumber(std::string_view name, int32_t value) override;

 private:
  std::string path_;
  std::mutex mutex_;  // the workers store the speed from their own thread
};

}  // namespace tarvo::setup
