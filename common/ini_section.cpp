#include "common/ini_section.h"

#include <algorithm>
#include <fstream>

#include "common/text.h"

namespace tarvo::common {

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IgnoringCase::operator()(std::string_view left, std::string_view right) const {
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                      [](char a, char b) { return Lower(a) < Lower(b); });
}

bool EqualIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                   [](char a, char b) { return Lower(a) == Lower(b); });
}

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
      inside = close != std::string_view::npos && EqualIgnoringCase(line.substr(1, close - 1), section);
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
      values[std::string(key)] = std::string(value);
    }
  }
  return values;
}

}  // namespace tarvo::common
