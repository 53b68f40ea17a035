#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::common {

// Orders texts ignoring the letter case of ASCII letters, as INI names are
// matched: "ComPort", "comport" and "COMPORT" are one key.
struct IgnoringCase {
  using is_transparent = void;
  bool operator()(std::string_view left, std::string_view right) const;
};

// Same text apart from the letter case of ASCII letters.
bool EqualIgnoringCase(std::string_view left, std::string_view right);

// Keys and values of one INI section, as texts; keys are found whatever
// their letter case.
using IniValues = std::map<std::string, std::string, IgnoringCase>;

// The section `section` of an INI file: "key=value" lines below "[section]",
// blanks around keys and values removed, a value in double quotes unquoted,
// lines starting with ';' or '#' ignored; a key given twice keeps its last
// value (also when the two differ in letter case). Section and key names are
// found whatever their letter case. Nothing when the file
// cannot be read.
std::optional<IniValues> ReadIniSection(const std::filesystem::path& file, std::string_view section);

}  // namespace tarvo::common
