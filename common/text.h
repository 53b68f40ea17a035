#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::common {

// Blanks as the settings files and the simulator's state file know them.
inline constexpr std::string_view kBlanks = " \t\r\n\f\v";

// `text` without blanks at either end.
std::string_view TrimBlanks(std::string_view text);

// The blanks a lenient number may stand behind: the configuration program's
// readers have always passed over spaces and tabs only, the setup program's
// every one of kBlanks, as the C library's conversion does. A number behind a
// form feed thus reads as 0 in the one and as itself in the other, and each
// program goes on reading its files as before.
enum class LeadingBlanks { kSpaceOrTab, kAny };

// Decimal text read leniently: the blanks `skipped` names, an optional sign,
// then digits up to the first other character; text without digits gives 0.
// Values beyond 32 bits stop at the nearest limit.
std::int32_t LeadingNumber(std::string_view text, LeadingBlanks skipped);

// A name from outside (a folder of the database, and a message that quotes
// one) as every output and window shows it: in UTF-8, which JSON, the
// metrics file and the windows insist on. Folders copied from a Windows PC
// or an old Samba share hold their names in Latin-1 as Windows writes it
// (code page 1252), so each byte that starts no UTF-8 character is read as
// that; the five bytes the code page leaves unassigned become U+FFFD. Valid
// UTF-8 comes back unchanged, so a name shown once shows the same again.
std::string ShownName(std::string_view bytes);

// Columns a terminal gives UTF-8 text: one per character, not per byte
// ("Mod Überw." is 10 wide in 11 bytes).
std::size_t DisplayWidth(std::string_view text);

}  // namespace tarvo::common
