#include "comlink/line_words.h"

namespace tarvo::comlink {

char ParityLetter(std::string_view word) {
  if (word == "even") {
    return 'E';
  }
  if (word == "odd") {
    return 'O';
  }
  return 'N';
}

FlowPair HandshakeFlow(std::string_view handshake, XonXoffCapitals capitals) {
  if (handshake == kHandshakeRtsCts) {
    return {LINE_RTS, LINE_CTS};
  }
  if (handshake == kHandshakeXonXoff ||
      (capitals == XonXoffCapitals::kAccepted && handshake == kHandshakeXonXoffCapitals)) {
    return {LINE_XONXOFF, LINE_XONXOFF};
  }
  return {LINE_NONE, LINE_NONE};
}

}  // namespace tarvo::comlink
