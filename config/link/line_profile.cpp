#include "config/link/line_profile.h"

#include <climits>
#include <cstdlib>
#include <fstream>

namespace tarvo::link {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::string_view Lookup(const ProfileKeys& keys, std::string_view key, std::string_view fallback) {
  const auto found = keys.find(key);
  return found == keys.end() ? fallback : std::string_view(found->second);
}

}  // namespace

int ProfileNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) {
    value = -value;
  }
  if (value > INT_MAX) {
    return INT_MAX;
  }
  return static_cast<int>(value);
}

char ParityLetter(std::string_view text) {
  if (text == "even") {
    return 'E';
  }
  if (text == "odd") {
    return 'O';
  }
  return 'N';
}

LineProfile LineProfileFromKeys(const ProfileKeys& keys) {
  LineProfile profile;
  profile.ComPort = std::string(Lookup(keys, "ComPort", "COM2"));
  profile.Speed = ProfileNumber(Lookup(keys, "Speed", "9600"));
  profile.DataBits = ProfileNumber(Lookup(keys, "DataBits", "8"));
  profile.Parity = ParityLetter(Lookup(keys, "Parity", "none"));
  profile.StopBits = ProfileNumber(Lookup(keys, "StopBits", "1"));
  profile.Handshake = std::string(Lookup(keys, "Handshake", "none"));
  profile.SendDelay = ProfileNumber(Lookup(keys, "SendDelay", "1000"));
  return profile;
}

std::optional<ProfileKeys> ReadIniSection(const std::filesystem::path& file, std::string_view section) {
  std::ifstream in(file);
  if (!in) {
    return std::nullopt;
  }
  ProfileKeys keys;
  bool inside = false;
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inside = close != std::string_view::npos && line.substr(1, close - 1) == section;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inside || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (!key.empty()) {
      keys.insert_or_assign(std::string(key), std::string(value));
    }
  }
  return keys;
}

std::vector<std::filesystem::path> ProfileSearchPaths() {
  std::filesystem::path user_config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    user_config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    user_config = std::filesystem::path(home) / ".config";
  }
  std::vector<std::filesystem::path> paths;
  if (!user_config.empty()) {
    paths.push_back(user_config / "Velmar" / "TarvoConfig.ini");
  }
  paths.emplace_back("/etc/xdg/Velmar/TarvoConfig.ini");
  return paths;
}

LineProfile LoadLineProfile(const std::vector<std::filesystem::path>& files) {
  ProfileKeys merged;
  for (const auto& file : files) {
    if (auto keys = ReadIniSection(file, "Settings")) {
      // insert keeps a key an earlier file already gave.
      merged.insert(keys->begin(), keys->end());
    }
  }
  return LineProfileFromKeys(merged);
}

LineProfile LoadLineProfile() {
  return LoadLineProfile(ProfileSearchPaths());
}

}  // namespace tarvo::link
