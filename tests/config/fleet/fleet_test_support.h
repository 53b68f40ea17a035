// The links the backup cases make: TCP to a port of the loopback, with a
// short frame wait so that a silent peer fails soon.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "config/fleet/encoder_backup.h"
#include "config/link/line_profile.h"

namespace tarvo::fleet::test {

inline link::ConnectionSettings Tcp(int port) {
  return {"TCP/IP", "127.0.0.1", std::to_string(port), 3, 1};
}

inline LinkFactory LinksTo(const link::ConnectionSettings& settings) {
  link::LinkTimings timings;
  timings.tcp_frame_wait = std::chrono::milliseconds(300);
  return [settings, timings](MessageSink& messages) {
    return std::make_unique<link::DeviceLink>(settings, link::LoadLineProfile(), timings, messages, nullptr);
  };
}

}  // namespace tarvo::fleet::test
