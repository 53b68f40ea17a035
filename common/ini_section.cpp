#include "common/ini_section.h"

#include <fstream>

#include "common/text.h"

namespace tarvo::common {

std::optional<IniValues> ReadIniSection(const std::filesystem::path& file, std::string_view section) {
  std::ifstream in(file);
  if (!in) {
    return std::nullopt;
  }
  IniValues values;
  bool inside = false;
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      inside = close != std::string_view::npos && line.substr(1, close - 1) == section;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inside || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (!key.empty()) {
      values.insert_or_assign(std::string(key), std::string(value));
    }
  }
  return values;
}

}  // namespace tarvo::common
