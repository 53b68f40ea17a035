// The program-wide serial line settings of the configuration program's INI
// profile (section "Settings"). The profile is only ever read, and it is read
// anew for every link, so an edit takes effect with the next operation.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comlink/line_words.h"
#include "common/ini_section.h"
#include "common/text.h"

namespace tarvo::link {

// Keys and values of one profile section, as texts.
using ProfileKeys = common::IniValues;

struct LineProfile {
  // Kept for completeness: the link always replaces them by the encoder's own
  // port name and speed.
  std::string ComPort = "COM2";
  int Speed = 9600;

  int DataBits = 8;
  char Parity = 'N';  // 'N', 'E' or 'O'
  int StopBits = 1;
  std::string Handshake = "none";
  // Read but not applied: frames already go out back to back, and nothing
  // the encoder is known to need asks for a pause.
  int SendDelay = 1000;

  bool operator==(const LineProfile&) const = default;
};

// A profile number as the system reads it: optional spaces and tabs, an
// optional sign, then decimal digits up to the first other character; text
// without digits gives 0. Values beyond the int range saturate.
inline int ProfileNumber(std::string_view text) {
  return common::LeadingNumber(text, common::LeadingBlanks::kSpaceOrTab);
}

// The parity letter of a "Parity" text: "none" N, "even" E, "odd" O, any other
// text (also "Even") N.
using comlink::ParityLetter;

// The flow pair of a "Handshake" text: only "RTS/CTS" and "Xon/Xoff" switch
// flow control on.
inline comlink::FlowPair ProfileFlow(std::string_view handshake) {
  return comlink::HandshakeFlow(handshake, comlink::XonXoffCapitals::kIgnored);
}

// The line settings the keys describe; a missing key takes its default.
// Key names are found whatever their letter case; the words of the values
// are compared exactly, letter case included.
LineProfile LineProfileFromKeys(const ProfileKeys& keys);

// The INI reading the profile needs lives below both programs.
using common::ReadIniSection;

// The profile files, most important first: $XDG_CONFIG_HOME/Velmar/TarvoConfig.ini
// (an unset, empty or relative XDG_CONFIG_HOME means ~/.config), then
// /etc/xdg/Velmar/TarvoConfig.ini. The files need not exist.
std::vector<std::filesystem::path> ProfileSearchPaths();

// Reads section "Settings" from the given files, a key of an earlier file
// hiding the same key of a later one; missing files are skipped, so no file
// at all gives the defaults.
LineProfile LoadLineProfile(const std::vector<std::filesystem::path>& files);
// The same for ProfileSearchPaths().
LineProfile LoadLineProfile();

}  // namespace tarvo::link
