// The words the programs' settings use for a line's parity and handshake, and
// what the port makes of them. Both programs compare the words exactly, letter
// case included: a settings file edited by hand to "Even" or "rts/cts" gets no
// parity and no flow control, as it always has.
#pragma once

#include <string_view>

#include "comlink/result_codes.h"

namespace tarvo::comlink {

inline constexpr std::string_view kHandshakeRtsCts = "RTS/CTS";
inline constexpr std::string_view kHandshakeXonXoff = "Xon/Xoff";
// How the setup program's handshake list spells it.
inline constexpr std::string_view kHandshakeXonXoffCapitals = "XON/XOFF";

// "none" N, "even" E, "odd" O, any other text (also "Even") N.
char ParityLetter(std::string_view word);

// Flow control for the input and the output side, in line codes.
struct FlowPair {
  int input = LINE_NONE;
  int output = LINE_NONE;
  bool operator==(const FlowPair&) const = default;
};

// Whether "XON/XOFF" in capitals switches XON/XOFF on. The setup program
// offers it in its list; the configuration program's profile has only ever
// known "Xon/Xoff", and a profile written in capitals runs without flow
// control.
enum class XonXoffCapitals { kIgnored, kAccepted };

// "RTS/CTS" gives RTS in and CTS out, "Xon/Xoff" (and "XON/XOFF" where
// accepted) XON/XOFF both ways, any other text none both ways.
FlowPair HandshakeFlow(std::string_view handshake, XonXoffCapitals capitals);

}  // namespace tarvo::comlink
