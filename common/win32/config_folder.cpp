// The user's folders as Windows names them: the roaming %APPDATA% for the
// settings, which follow the user to another PC, and %LOCALAPPDATA% for the
// data kept of this PC's encoder contacts; %ProgramData% for what holds for
// every user of the PC.
#include "common/config_folder.h"

#include <cstdlib>
#include <string_view>

namespace tarvo::common {

namespace {

// The variable when it holds an absolute path (a drive's or a share's).
std::optional<std::filesystem::path> KnownFolder(const wchar_t* variable) {
  const wchar_t* folder = ::_wgetenv(variable);
  if (folder == nullptr || folder[0] == L'\0') {
    return std::nullopt;
  }
  // A drive's absolute path (C:\...) or a share's (\\server\...).
  const std::wstring_view text(folder);
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  const bool on_drive = text.size() >= 3 && text[1] == L':' && separator(text[2]);
  const bool on_share = text.size() >= 3 && separator(text[0]) && separator(text[1]);
  if (!on_drive && !on_share) {
    return std::nullopt;
  }
  return std::filesystem::path(text);
}

}  // namespace

std::optional<std::filesystem::path> UserConfigFolder() {
  return KnownFolder(L"APPDATA");
}

std::optional<std::filesystem::path> SystemVendorConfigFolder() {
  auto folder = KnownFolder(L"ProgramData");
  if (folder) {
    *folder /= "Velmar";
  }
  return folder;
}

std::optional<std::filesystem::path> UserDataFolder() {
  return KnownFolder(L"LOCALAPPDATA");
}

}  // namespace tarvo::common
