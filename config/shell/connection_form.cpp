#include "config/shell/connection_form.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "comlink/port_names.h"
#include "config/link/connection_settings.h"

namespace tarvo::shell {

std::vector<std::string> PortListEntries() {
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(kDialogSerialPorts) + 1);
  for (int port = 0; port < kDialogSerialPorts; ++port) {
    entries.push_back(comlink::PortName(port));
  }
  entries.emplace_back(link::kTcpPortName);
  return entries;
}

int PortEntryIndex(const std::vector<std::string>& entries, std::string_view port_name) {
  if (port_name.empty()) {
    port_name = link::kTcpPortName;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    if (entry.size() < port_name.size()) {
      continue;
    }
    bool same = true;
    for (std::size_t k = 0; k < port_name.size() && same; ++k) {
      same = std::tolower(static_cast<unsigned char>(entry[k])) ==
             std::tolower(static_cast<unsigned char>(port_name[k]));
    }
    if (same) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

namespace {

// Larger parts are all equally wrong; the cap keeps the sum in range.
constexpr unsigned kPartCap = 99999;

std::string JoinParts(const std::array<unsigned, 4>& parts) {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

}  // namespace

std::string AddressFieldText(std::string_view stored) {
  std::array<unsigned, 4> parts{127, 0, 0, 1};
  std::size_t part = 0;
  std::size_t i = 0;
  while (part < parts.size() && i < stored.size()) {
    if (std::isdigit(static_cast<unsigned char>(stored[i])) == 0) {
      break;
    }
    unsigned value = 0;
    while (i < stored.size() && std::isdigit(static_cast<unsigned char>(stored[i])) != 0) {
      value = std::min(value * 10 + static_cast<unsigned>(stored[i] - '0'), kPartCap);
      ++i;
    }
    parts[part++] = value;
    if (i >= stored.size() || stored[i] != '.') {
      break;
    }
    ++i;
  }
  return JoinParts(parts);
}

std::optional<std::string> AddressOfField(std::string_view field) {
  std::array<unsigned, 4> parts{0, 0, 0, 0};
  std::size_t part = 0;
  for (const char c : field) {
    if (c == '.') {
      if (++part == parts.size()) {
        return std::nullopt;
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      parts[part] = std::min(parts[part] * 10 + static_cast<unsigned>(c - '0'), kPartCap);
    } else {
      return std::nullopt;
    }
  }
  for (const unsigned value : parts) {
    if (value > 255) {
      return std::nullopt;
    }
  }
  return JoinParts(parts);
}

bool IsValidTcpPort(std::string_view text) {
  if (text.empty()) {
    return true;
  }
  if (text.size() > 5) {
    return false;
  }
  unsigned value = 0;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
      return false;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

std::string VersionText(unsigned major, unsigned minor, unsigned patch) {
  return std::to_string(major) + "." + std::to_string(minor) + std::to_string(patch);
}

}  // namespace tarvo::shell
