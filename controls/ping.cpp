/*
 * Words a ping's outcome for display, using the errno to tell a forbidden ping from an unanswered
 * one.
 */
#include "controls/ping.h"

#include <cerrno>

namespace tarvo::controls {

bool PingNotPermitted(int error) {
  return error == EPERM || error == EACCES;
}

std::string PingResultText(bool answered, const PingReply& reply, int error) {
  if (!answered) {
    // Other errors, such as ETIMEDOUT or the default 0, read as no answer.
    return PingNotPermitted(error) ? std::string("Ping nicht möglich: ") + kPingNotPermittedReason
                                   : std::string("Keine Antwort.");
  }
  return "Antwort in " + std::to_string(reply.RoundTripMs) + "ms";
}

}  // namespace tarvo::controls
