#include "setup/ini_settings_store.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "setup/atomic_file.h"

namespace tarvo::setup {
namespace {

constexpr std::string_view kSection = "Settings";
constexpr std::string_view kBlanks = " \t\r\f\v";

struct Section {
  std::string name;                                         // decoded; empty for [General]
  std::vector<std::pair<std::string, std::string>> values;  // decoded name, raw text
};

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((code >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Names in the file: Qt writes characters outside [A-Za-z0-9_.-] as %XX.
std::string DecodeName(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EncodeName(std::string_view name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    }
  }
  return out;
}

std::vector<Section> ParseIni(const std::string& text) {
  std::vector<Section> sections;
  Section* current = nullptr;
  auto find_or_add = [&sections](const std::string& name) {
    for (auto& section : sections) {
      if (section.name == name) {
        return &section;
      }
    }
    sections.push_back(Section{name, {}});
    return &sections.back();
  };
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') {
      continue;
    }
    if (trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      std::string name =
          DecodeName(trimmed.substr(1, close == std::string_view::npos ? trimmed.size() - 1 : close - 1));
      if (name == "General") {
        name.clear();
      } else if (name == "%General") {
        name = "General";
      }
      current = find_or_add(name);
      continue;
    }
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    if (current == nullptr) {
      current = find_or_add("");
    }
    std::string name = DecodeName(Trim(trimmed.substr(0, equals)));
    std::string raw(Trim(trimmed.substr(equals + 1)));
    auto found = std::find_if(current->values.begin(), current->values.end(),
                              [&name](const auto& entry) { return entry.first == name; });
    if (found != current->values.end()) {
      found->second = std::move(raw);
    } else {
      current->values.emplace_back(std::move(name), std::move(raw));
    }
  }
  return sections;
}

std::string FormatIni(std::vector<Section> sections) {
  // Qt writes [General] first and every section's values sorted by name.
  std::stable_partition(sections.begin(), sections.end(), [](const Section& s) { return s.name.empty(); });
  std::string out;
  bool first = true;
  for (auto& section : sections) {
    if (section.values.empty()) {
      continue;
    }
    std::sort(section.values.begin(), section.values.end());
    if (!first) {
      out += '\n';
    }
    first = false;
    if (section.name.empty()) {
      out += "[General]\n";
    } else if (section.name == "General") {
      out += "[%General]\n";
    } else {
      out += '[' + EncodeName(section.name) + "]\n";
    }
    for (const auto& [name, raw] : section.values) {
      out += EncodeName(name) + '=' + raw + '\n';
    }
  }
  return out;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Creates every missing folder above `path`.
void MakeParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0777);
  }
}

int ReplaceFile(const std::string& path, const std::string& text) {
  MakeParents(path);
  return ReplaceFileContents(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::string EscapeIniText(std::string_view text) {
  std::string out;
  if (!text.empty() && text.front() == '@') {
    out += '@';
  }
  bool needs_quotes = false;
  bool escape_next_hex_digit = false;
  auto hex = [](unsigned value) {
    char digits[8] = {};
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return std::string("\\x") + std::string(digits, end);
  };
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=') {
      needs_quotes = true;
    }
    if (escape_next_hex_digit && HexValue(c) >= 0) {
      out += hex(byte);
      continue;
    }
    escape_next_hex_digit = false;
    switch (c) {
      case '\0':
        out += "\\0";
        escape_next_hex_digit = true;
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      default:
        if (byte <= 0x1F) {
          out += hex(byte);
          escape_next_hex_digit = true;
        } else {
          out += c;
        }
    }
  }
  if (needs_quotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
    out = '"' + out + '"';
  }
  return out;
}

std::optional<std::string> UnescapeIniText(std::string_view raw) {
  enum class Last { kNothing, kPlain, kQuoted };
  std::vector<std::string> items;
  std::string current;
  std::string blanks;  // outside quotes, kept only between plain characters
  Last last = Last::kNothing;
  bool quoted = false;
  auto plain = [&](std::string_view piece) {
    if (last == Last::kPlain) {
      current += blanks;
    }
    blanks.clear();
    current += piece;
    last = Last::kPlain;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\') {
      std::string piece;
      if (i + 1 < raw.size()) {
        const char e = raw[++i];
        switch (e) {
          case 'a':
            piece = "\a";
            break;
          case 'b':
            piece = "\b";
            break;
          case 'f':
            piece = "\f";
            break;
          case 'n':
            piece = "\n";
            break;
          case 'r':
            piece = "\r";
            break;
          case 't':
            piece = "\t";
            break;
          case 'v':
            piece = "\v";
            break;
          case '"':
          case '\'':
          case '?':
          case '\\':
            piece = std::string(1, e);
            break;
          case 'x': {
            uint32_t code = 0;
            while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0 && code <= 0x10FFFF) {
              code = code * 16 + static_cast<uint32_t>(HexValue(raw[++i]));
            }
            AppendUtf8(std::min<uint32_t>(code, 0x10FFFF), piece);
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              uint32_t code = static_cast<uint32_t>(e - '0');
              while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7' && code < 0x10000) {
                code = code * 8 + static_cast<uint32_t>(raw[++i] - '0');
              }
              AppendUtf8(code, piece);
            }
            // Qt drops an escape it does not know, together with its letter.
        }
      }
      if (quoted) {
        current += piece;
      } else if (!piece.empty()) {
        plain(piece);
      }
      continue;
    }
    if (quoted) {
      if (c == '"') {
        quoted = false;
        last = Last::kQuoted;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"') {
      if (last == Last::kPlain) {
        current += blanks;
      }
      blanks.clear();
      quoted = true;
    } else if (c == ',') {
      items.push_back(std::move(current));
      current.clear();
      blanks.clear();
      last = Last::kNothing;
    } else if (c == ' ' || c == '\t') {
      blanks += c;
    } else {
      plain(std::string_view(&raw[i], 1));
    }
  }
  items.push_back(std::move(current));
  if (items.size() > 1) {
    return std::string();
  }
  std::string value = std::move(items.front());
  if (value.starts_with("@@")) {
    return value.substr(1);
  }
  if (value == "@Invalid()") {
    return std::nullopt;
  }
  if (value.starts_with("@ByteArray(") && value.ends_with(")")) {
    return value.substr(11, value.size() - 12);
  }
  return value;
}

IniSettingsStore::IniSettingsStore(std::string path) : path_(std::move(path)) {}

std::string IniSettingsStore::DefaultPath() {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] != '\0') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/Velmar/TarvoSetup.conf";
}

std::optional<std::string> IniSettingsStore::ReadText(std::string_view name) {
  std::optional<std::string> text;
  {
    const std::lock_guard lock(mutex_);
    text = ReadWholeFile(path_);
  }
  if (!text) {
    return std::nullopt;
  }
  for (const auto& section : ParseIni(*text)) {
    if (section.name != kSection) {
      continue;
    }
    for (const auto& [value_name, raw] : section.values) {
      if (value_name == name) {
        return UnescapeIniText(raw);
      }
    }
  }
  return std::nullopt;
}

std::optional<int32_t> IniSettingsStore::ReadNumber(std::string_view name) {
  const auto text = ReadText(name);
  if (!text) {
    return std::nullopt;
  }
  std::string_view digits = Trim(*text);
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

int IniSettingsStore::WriteText(std::string_view name, std::string_view value) {
  return WriteRaw(name, EscapeIniText(value));
}

int IniSettingsStore::WriteNumber(std::string_view name, int32_t value) {
  return WriteRaw(name, std::to_string(value));
}

int IniSettingsStore::WriteRaw(std::string_view name, const std::string& raw) {
  if (path_.empty()) {
    return -1;
  }
  const std::lock_guard lock(mutex_);
  auto sections = ParseIni(ReadWholeFile(path_).value_or(std::string()));
  auto section =
      std::find_if(sections.begin(), sections.end(), [](const Section& s) { return s.name == kSection; });
  if (section == sections.end()) {
    sections.push_back(Section{std::string(kSection), {}});
    section = sections.end() - 1;
  }
  auto found = std::find_if(section->values.begin(), section->values.end(),
                            [name](const auto& entry) { return entry.first == name; });
  if (found != section->values.end()) {
    found->second = raw;
  } else {
    section->values.emplace_back(std::string(name), raw);
  }
  return ReplaceFile(path_, FormatIni(std::move(sections)));
}

}  // namespace tarvo::setup
