#pragma once

#include <cerrno>

#include "controls/ping.h"

namespace tarvo::controls {

// Only loopback is ever pinged here. Whether this machine lets us open an
// ICMP socket at all (unprivileged ping sockets or root) decides whether
// the live cases can run.
inline bool EchoFacilityAvailable() {
  PingReply reply;
  return Ping("127.0.0.1", reply, kPingTimeToLive, 1000, kPingDataSize) || errno != EPERM;
}

}  // namespace tarvo::controls
