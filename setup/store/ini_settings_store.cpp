#include "setup/store/ini_settings_store.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/config_folder.h"
#include "common/file_save.h"
#include "common/ini_section.h"
#include "common/text.h"
#include "config/link/lock_file.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGroup = "Settings";
// Keys outside any section, and those of a section of this name, are the
// file's top level; it is written first.
constexpr std::string_view kTopLevel = "General";
// How long a write waits for another writer's lock, and how often it looks.
// A writer that stores many values in a row takes the lock again at once,
// so a waiting one may miss many turns: the patience is Qt's own time after
// which it takes a lock for stale.
constexpr std::chrono::milliseconds kLockPatience{30000};
constexpr std::chrono::milliseconds kLockSlice{10};
constexpr std::size_t kLargestFile = 1 << 20;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

void AppendUtf8(std::string& text, unsigned code) {
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | ((code >> 12) & 0x0F)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// A key or section name as the file spells it: "%20" for a blank, "%U00E4"
// for a character beyond Latin-1, "\" for a "/".
std::string UnescapedKey(std::string_view raw) {
  std::string key;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\') {
      key.push_back('/');
    } else if (c == '%' && i + 5 < raw.size() && raw[i + 1] == 'U' && IsHexDigit(raw[i + 2]) &&
               IsHexDigit(raw[i + 3]) && IsHexDigit(raw[i + 4]) && IsHexDigit(raw[i + 5])) {
      AppendUtf8(key, static_cast<unsigned>((HexValue(raw[i + 2]) << 12) | (HexValue(raw[i + 3]) << 8) |
                                            (HexValue(raw[i + 4]) << 4) | HexValue(raw[i + 5])));
      i += 5;
    } else if (c == '%' && i + 2 < raw.size() && IsHexDigit(raw[i + 1]) && IsHexDigit(raw[i + 2])) {
      AppendUtf8(key, static_cast<unsigned>((HexValue(raw[i + 1]) << 4) | HexValue(raw[i + 2])));
      i += 2;
    } else {
      key.push_back(c);
    }
  }
  return key;
}

// The names this store writes are plain ASCII; anything else is spelled out
// byte by byte, which reads back the same.
std::string EscapedKey(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string raw;
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/') {
      raw.push_back('\\');
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.') {
      raw.push_back(c);
    } else {
      raw.push_back('%');
      raw.push_back(kHex[byte >> 4]);
      raw.push_back(kHex[byte & 0x0F]);
    }
  }
  return raw;
}

void ChopTrailingBlanks(std::string& text, std::size_t limit) {
  while (text.size() > limit && (text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
}

// A value's text or, where it has unquoted commas, its list of texts.
struct UnescapedValue {
  bool is_list = false;
  std::vector<std::string> items;
  std::string text;
};

// Reads a value as Qt's INI format does: blanks around it dropped, parts in
// double quotes taken as they are, C escapes (\n, \x41, \101, \") turned
// into their characters, an unquoted comma starting the next list item.
UnescapedValue UnescapeValue(std::string_view raw) {
  UnescapedValue value;
  std::string& text = value.text;
  bool in_quotes = false;
  bool quoted = false;
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) {
      ++i;
    }
  };
  skip_blanks();
  std::size_t chop_limit = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '\\') {
      ++i;
      if (i >= raw.size()) {
        break;
      }
      const char escaped = raw[i++];
      static constexpr std::pair<char, char> kEscapes[] = {
          {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
          {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
      const auto* simple = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                        [escaped](const auto& entry) { return entry.first == escaped; });
      if (simple != std::end(kEscapes)) {
        text.push_back(simple->second);
      } else if (escaped == 'x' || (escaped >= '0' && escaped <= '7')) {
        const bool hex = escaped == 'x';
        unsigned code = hex ? 0 : static_cast<unsigned>(escaped - '0');
        while (i < raw.size() && (hex ? IsHexDigit(raw[i]) : (raw[i] >= '0' && raw[i] <= '7'))) {
          code = ((code << (hex ? 4 : 3)) + static_cast<unsigned>(hex ? HexValue(raw[i]) : raw[i] - '0')) &
                 0xFFFF;
          ++i;
        }
        AppendUtf8(text, code);
      }
      // Any other escaped character is dropped, as Qt drops it.
      chop_limit = text.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      in_quotes = !in_quotes;
      if (!in_quotes) {
        skip_blanks();
        chop_limit = text.size();
      }
    } else if (c == ',' && !in_quotes) {
      if (!quoted) {
        ChopTrailingBlanks(text, chop_limit);
      }
      value.is_list = true;
      value.items.push_back(std::move(text));
      text.clear();
      quoted = false;
      ++i;
      skip_blanks();
      chop_limit = 0;
    } else {
      std::size_t end = i + 1;
      while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',') {
        ++end;
      }
      text.append(raw.substr(i, end - i));
      i = end;
    }
  }
  if (!quoted) {
    ChopTrailingBlanks(text, chop_limit);
  }
  if (value.is_list) {
    value.items.push_back(std::move(text));
    text.clear();
  }
  return value;
}

// One section's values by name, as the file spells them; sorted by name, as
// Qt writes them.
using Section = std::map<std::string, std::string>;

// The file's sections by name, the top level under "".
using IniFile = std::map<std::string, Section>;

IniFile ParseIni(std::string_view text) {
  IniFile file;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  std::string section;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = common::TrimBlanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';') {
      continue;
    }
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      section =
          UnescapedKey(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      if (common::EqualIgnoringCase(section, kTopLevel)) {
        section.clear();
      }
      file[section];
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      continue;  // no value: Qt passes over such a line
    }
    const std::string key = UnescapedKey(common::TrimBlanks(line.substr(0, equals)));
    if (key.empty()) {
      continue;
    }
    file[section][key] = std::string(line.substr(equals + 1));
  }
  return file;
}

std::string FormatIni(const IniFile& file) {
  std::string text;
  for (const auto& [name, values] : file) {
    if (values.empty()) {
      continue;
    }
    if (!text.empty()) {
      text += '\n';
    }
    text += '[';
    text += name.empty() ? std::string(kTopLevel) : EscapedKey(name);
    text += "]\n";
    for (const auto& [key, raw] : values) {
      // Qt writes every value anew from what it read: a plain text comes
      // out in its own spelling, which is what this file then holds too.
      const UnescapedValue value = UnescapeValue(raw);
      const bool plain = !value.is_list && !value.text.starts_with('@');
      text += EscapedKey(key);
      text += '=';
      text += plain ? IniValueText(value.text) : std::string(common::TrimBlanks(raw));
      text += '\n';
    }
  }
  return text;
}

std::optional<IniFile> ReadIni(const std::string& path) {
  const auto bytes = common::ReadFileStart(path, kLargestFile);
  if (!bytes) {
    return std::nullopt;
  }
  return ParseIni(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Another writer's lock beside the settings file, taken for one
// read-change-write; its holder's process gone, it is taken over.
class SettingsLock {
 public:
  explicit SettingsLock(const std::string& path) : file_(path + ".lock") {
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    // Bounded by the deadline: every round either ends or waits one slice.
    for (;;) {
      const link::LockAttempt attempt = link::TryLockFile(file_);
      if (attempt.state == link::LockAttempt::State::kTaken) {
        held_ = true;
        return;
      }
      if (attempt.state == link::LockAttempt::State::kFolderUnusable ||
          std::chrono::steady_clock::now() >= deadline) {
        return;
      }
      std::this_thread::sleep_for(kLockSlice);
    }
  }
  ~SettingsLock() {
    if (held_) {
      link::ReleaseLockFile(file_);
    }
  }
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  bool Held() const { return held_; }

 private:
  fs::path file_;
  bool held_ = false;
};

int Store(const std::string& path, std::string_view name, std::string_view raw_value) {
  if (path.empty()) {
    return -1;
  }
  std::error_code error;
  const fs::path file(path);
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), error);
    if (error) {
      return -1;
    }
  }
  const SettingsLock lock(path);
  if (!lock.Held()) {
    return -1;
  }
  IniFile ini = ReadIni(path).value_or(IniFile{});
  ini[std::string(kGroup)][std::string(name)] = std::string(raw_value);
  const std::string text = FormatIni(ini);
  return common::SaveFile(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
             ? 0
             : -1;
}

}  // namespace

std::string IniValueText(std::string_view text) {
  std::string raw;
  bool needs_quotes = false;
  bool escape_next_hex_digit = false;
  if (text.starts_with('@')) {
    raw.push_back('@');  // a text of its own, not one of Qt's typed values
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=') {
      needs_quotes = true;
    }
    if (escape_next_hex_digit && IsHexDigit(c)) {
      // A digit right after a hex escape would be read as part of it.
      static constexpr char kHex[] = "0123456789abcdef";
      raw += "\\x";
      raw.push_back(kHex[byte >> 4]);
      raw.push_back(kHex[byte & 0x0F]);
      continue;
    }
    escape_next_hex_digit = false;
    switch (c) {
      case '\0':
        raw += "\\0";
        escape_next_hex_digit = true;
        break;
      case '\a':
        raw += "\\a";
        break;
      case '\b':
        raw += "\\b";
        break;
      case '\f':
        raw += "\\f";
        break;
      case '\n':
        raw += "\\n";
        break;
      case '\r':
        raw += "\\r";
        break;
      case '\t':
        raw += "\\t";
        break;
      case '\v':
        raw += "\\v";
        break;
      case '"':
      case '\\':
        raw.push_back('\\');
        raw.push_back(c);
        break;
      default:
        if (byte <= 0x1F) {
          static constexpr char kHex[] = "0123456789abcdef";
          raw += "\\x";
          if (byte >= 0x10) {
            raw.push_back(kHex[byte >> 4]);
          }
          raw.push_back(kHex[byte & 0x0F]);
          escape_next_hex_digit = true;
        } else {
          raw.push_back(c);
        }
    }
  }
  if (needs_quotes || (!raw.empty() && (raw.front() == ' ' || raw.back() == ' '))) {
    raw.insert(raw.begin(), '"');
    raw.push_back('"');
  }
  return raw;
}

std::optional<std::string> IniTextOfValue(std::string_view raw) {
  const UnescapedValue value = UnescapeValue(raw);
  if (value.is_list) {
    return std::string();
  }
  const std::string& text = value.text;
  if (!text.starts_with('@')) {
    return text;
  }
  if (text.starts_with("@@")) {
    return text.substr(1);
  }
  for (const std::string_view wrapper : {"@ByteArray(", "@String("}) {
    if (text.starts_with(wrapper) && text.ends_with(')')) {
      return text.substr(wrapper.size(), text.size() - wrapper.size() - 1);
    }
  }
  if (text == "@Invalid()" || text.starts_with("@Variant(")) {
    // A typed value this store cannot read: as good as none.
    return std::nullopt;
  }
  return text;
}

std::optional<int32_t> SettingsNumberOfText(std::string_view text) {
  std::string_view digits = common::TrimBlanks(text);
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

IniSettingsStore::IniSettingsStore(std::string path) : path_(std::move(path)) {}

std::string IniSettingsStore::DefaultPath() {
  const auto folder = common::VendorConfigFolder();
  return folder ? (*folder / "TarvoSetup.conf").string() : std::string();
}

std::optional<std::string> IniSettingsStore::ReadText(std::string_view name) {
  if (path_.empty()) {
    return std::nullopt;
  }
  const std::lock_guard lock(mutex_);
  const auto ini = ReadIni(path_);
  if (!ini) {
    return std::nullopt;
  }
  const auto section = ini->find(std::string(kGroup));
  if (section == ini->end()) {
    return std::nullopt;
  }
  const auto value = section->second.find(std::string(name));
  if (value == section->second.end()) {
    return std::nullopt;
  }
  return IniTextOfValue(value->second);
}

std::optional<int32_t> IniSettingsStore::ReadNumber(std::string_view name) {
  const auto text = ReadText(name);
  return text ? SettingsNumberOfText(*text) : std::nullopt;
}

int IniSettingsStore::WriteText(std::string_view name, std::string_view value) {
  const std::lock_guard lock(mutex_);
  return Store(path_, name, IniValueText(value));
}

int IniSettingsStore::WriteNumber(std::string_view name, int32_t value) {
  const std::lock_guard lock(mutex_);
  return Store(path_, name, std::to_string(value));
}

}  // namespace tarvo::setup
