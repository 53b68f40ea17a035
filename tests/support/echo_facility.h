#pragma once

#include <cerrno>

#include "controls/ping.h"

namespace tarvo::test_support {

// Only loopback is ever pinged here. Whether this user may send an echo
// request at all (root, or net.ipv4.ping_group_range on Linux) decides
// whether the live ping cases can run; otherwise a ping ends at once.
inline bool EchoFacilityAvailable() {
  controls::PingReply reply;
  return controls::Ping("127.0.0.1", reply, controls::kPingTimeToLive, 1000, controls::kPingDataSize) ||
         !controls::PingNotPermitted(errno);
}

}  // namespace tarvo::test_support
