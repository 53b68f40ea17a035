// The hexadecimal command text notation in which every message to the
// encoder is written, for example "2d,04,4d,49,70,01" or 0a,"AB",0b.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::protocol {

inline constexpr size_t kMaxCommandTextLength = 1023;

// Replaces every double-quoted section by the Windows-1252 codes of its
// characters, each as hex digits followed by a comma; the quotes go, and a
// comma right after either quote is dropped. Text is UTF-8. Answers nothing
// when a quoted character has no Windows-1252 code or the UTF-8 is broken.
std::optional<std::string> ExpandQuotedText(std::string_view text);

// Reads the message bytes of a command text. Token i starts after the i-th
// comma and is read as a hexadecimal number (leading blanks, sign, optional
// 0x); its low 8 bits are one byte. The message ends at the first token that
// holds no number. Answers nothing when the text is refused: over 1023
// characters after quote expansion, over 255 message bytes, or a quoted
// character that cannot be encoded.
std::optional<std::vector<uint8_t>> ParseCommandText(std::string_view text);

}  // namespace tarvo::protocol
