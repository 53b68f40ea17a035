// The setup program's settings file read and written without Qt, for
// tarvoctl: the same file, keys and spelling as Qt's INI settings format
// (setup/store/qt/settings_store.h), so the window program and tarvoctl
// read each other's values. A write takes Qt's own lock file beside the
// settings file ("<file>.lock"), so neither loses the other's update.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "setup/settings.h"

namespace tarvo::setup {

// A value as Qt's INI format spells it, and back. Texts with characters
// that mean something there are quoted or escaped; UTF-8 stays as it is.
std::string IniValueText(std::string_view text);
// The text a value of the file stands for; nothing for a value that is no
// single text (a list's text is empty, as Qt answers it; "@Invalid()" is none).
std::optional<std::string> IniTextOfValue(std::string_view raw);

// A stored text that reads as a whole decimal number (blanks around it and a
// plus sign allowed) within 32 bits.
std::optional<int32_t> SettingsNumberOfText(std::string_view text);

class IniSettingsStore : public SettingsStore {
 public:
  // `path` is the settings file; it and its folder need not exist yet.
  explicit IniSettingsStore(std::string path);

  // <user config folder>/Velmar/TarvoSetup.conf, the file the window
  // program keeps its settings in; empty when no config folder is known.
  static std::string DefaultPath();

  const std::string& Path() const { return path_; }

  // Read anew on every call, so changes made by another program are seen at
  // once. A missing or unreadable file holds no values.
  std::optional<std::string> ReadText(std::string_view name) override;
  std::optional<int32_t> ReadNumber(std::string_view name) override;
  // Stores the value and writes the file at once, under the lock, keeping
  // what another program wrote meanwhile. 0, or -1 when the file (or its
  // folder) could not be written or the lock stayed taken.
  int WriteText(std::string_view name, std::string_view value) override;
  int WriteNumber(std::string_view name, int32_t value) override;

 private:
  std::string path_;
  std::mutex mutex_;  // the workers store the speed from their own thread
};

}  // namespace tarvo::setup
