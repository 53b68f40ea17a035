// The warnings the device link and the encoder operations show, in the
// system's own words. Each failure shows exactly one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::link {

// No acknowledgement or no answer frame came in time.
std::string TimeoutText();
// An answer carried `received` instead of the `expected` element code
// (two lowercase hexadecimal digits each).
std::string WrongAnswerText(int received, int expected);
// A received frame was damaged on the way: its CRC does not match, or it
// has no stop byte.
std::string DamagedAnswerText();
// The encoder acknowledged a command with the non-zero `code`: it did not
// carry the command out ("Gerät meldet Fehler ( Code 9 )!", decimal).
std::string RefusedText(int code);
// The TCP connection could not be made.
std::string NoConnectionText(std::string_view host_name, std::string_view dotted_address, int port);
// The serial port named `port_name` could not be opened or configured.
// When its device exists but this user may not open it, the text says so and
// names the device's group: "'COM3' kann nicht geöffnet werden ( Zugriff
// verweigert: Mitglied der Gruppe 'dialout' werden )!". When another program
// holds it: "'COM3' kann nicht geöffnet werden ( belegt von einem anderen
// Programm )!".
std::string CannotOpenText(std::string_view port_name);

// The messages above stay German wherever they are made (the command line
// prints them as they are); a window in another language shows them through
// its catalogue. For that a message is taken apart again: its source text,
// with %1, %2, ... where the message's own parts go, under the catalogue
// context kMessageContext, and those parts in order.
inline constexpr const char* kMessageContext = "LinkMessages";

struct MessageParts {
  const char* source = nullptr;
  std::vector<std::string> arguments;
};

// The source text and parts of a message made above; nullopt for any other
// text (a message of another module, or one already translated).
std::optional<MessageParts> SplitMessage(std::string_view text);

// The lock folder cannot be used: "Sperrordner '/run/lock' nicht
// beschreibbar ( Permission denied ): ohne Sperre weiter." (said once).
std::string NoLockFolderText(std::string_view folder, int error);

}  // namespace tarvo::link
