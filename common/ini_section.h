#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::common {

// Keys and values of one INI section, as texts.
using IniValues = std::map<std::string, std::string, std::less<>>;

// The section `section` of an INI file: "key=value" lines below "[section]",
// blanks around keys and values removed, a value in double quotes unquoted,
// lines starting with ';' or '#' ignored; a key given twice keeps its last
// value. Keys and section names are case-sensitive. Nothing when the file
// cannot be read.
std::optional<IniValues> ReadIniSection(const std::filesystem::path& file, std::string_view section);

}  // namespace tarvo::common
