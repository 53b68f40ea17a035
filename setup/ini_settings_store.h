// The setup program's settings without Qt: the same file, in the same form,
// that Qt's settings class uses on Linux for organisation "Velmar" and
// application "TarvoSetup" (INI format, section [Settings]), so the windowed
// program and the command-line client see each other's changes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "setup/settings.h"

namespace tarvo::setup {

class IniSettingsStore : public SettingsStore {
 public:
  // `path` is the settings file; it and its folder need not exist yet.
  explicit IniSettingsStore(std::string path);

  // $XDG_CONFIG_HOME/Velmar/TarvoSetup.conf, with $HOME/.config standing in
  // for an unset or empty XDG_CONFIG_HOME; empty when neither is usable.
  static std::string DefaultPath();

  const std::string& Path() const { return path_; }

  // The file is read anew on every call, so changes made by another program
  // are seen at once. A missing or unreadable file holds no values.
  std::optional<std::string> ReadText(std::string_view name) override;
  // A value that reads as a whole decimal number (blanks around it allowed)
  // within 32 bits; nothing otherwise.
  std::optional<int32_t> ReadNumber(std::string_view name) override;
  // Rewrites the whole file through a temporary file and a rename, keeping
  // the other sections and values (comments are dropped, as Qt does), with
  // the values of each section sorted by name. Creates the folder. 0 or -1.
  int WriteText(std::string_view name, std::string_view value) override;
  int WriteNumber(std::string_view name, int32_t value) override;

 private:
  int WriteRaw(std::string_view name, const std::string& raw);

  std::string path_;
  std::mutex mutex_;  // the workers store the speed from their own thread
};

// Qt's INI encoding of one text value: "@" doubled at the start; backslash,
// quote and control characters escaped; quotes around the whole value when it
// holds ';', ',' or '=' or starts or ends with a blank. Other bytes,
// UTF-8 included, are written as they are.
std::string EscapeIniText(std::string_view text);

// The text Qt hands back for a value as written in the file (after "="), or
// nothing for a value Qt reads as invalid. A value that Qt reads as a list of
// several texts (an unquoted comma) gives the empty text, as Qt's conversion
// to a single text does.
std::optional<std::string> UnescapeIniText(std::string_view raw);

}  // namespace tarvo::setup
