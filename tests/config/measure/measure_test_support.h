// Helpers of the measurement tests: the in-process encoder simulator over TCP
// loopback, a port log that can act when a frame goes out, and the request
// identifiers read back from the port log.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/link/connection_settings.h"
#include "config/link/link_test_support.h"
#include "config/link/link_timings.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::test_support {

// A port log that also calls `on_sent` (on the sending thread) for every
// frame that goes out.
class HookedLog : public ::tarvo::test_support::RecordingLog {
 public:
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override {
    RecordingLog::LogFrame(direction, bytes);
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = on_sent_;
    }
    if (direction == FrameDirection::kSent && hook) {
      hook();
    }
  }
  void OnSent(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_sent_ = std::move(hook);
  }

 private:
  std::mutex mutex_;
  std::function<void()> on_sent_;
};

// The identifiers (0x20, 0x21) of the dynamic-value requests in the port
// log, in the order they went out.
inline std::vector<int> SentRequests(const std::vector<std::string>& lines) {
  std::vector<int> ids;
  const std::string request = "2D 03 4D 49 ";
  for (const auto& line : lines) {
    const auto at = line.find(request);
    if (line.rfind("-> ", 0) == 0 && at != std::string::npos) {
      ids.push_back(std::stoi(line.substr(at + request.size(), 2), nullptr, 16));
    }
  }
  return ids;
}

// Short link waits: the simulator answers at once, so they only bound the
// failure cases.
inline link::LinkTimings ShortTimings() {
  link::LinkTimings timings;
  timings.tcp_frame_wait = std::chrono::milliseconds(300);
  timings.serial_silence = std::chrono::milliseconds(300);
  timings.pause_without_ack = std::chrono::milliseconds(20);
  return timings;
}

// Polls `condition` until it holds or `limit` has passed; answers whether it
// held. For conditions another thread makes true.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// The simulator over TCP loopback, its simulated time advancing by
// `time_step` per command so the readings move from cycle to cycle.
class SimulatedEncoder {
 public:
  explicit SimulatedEncoder(std::chrono::milliseconds time_step = std::chrono::milliseconds(250))
      : encoder_(Options(time_step)), server_(encoder_) {
    if (server_.Start() != 0) {
      ADD_FAILURE() << server_.LastError();
    }
  }

  link::ConnectionSettings Connection() const {
    link::ConnectionSettings connection;
    connection.PortName = "TCP/IP";
    connection.IpAddress = "127.0.0.1";
    connection.TcpPort = std::to_string(server_.Port());
    connection.ReadAck = 1;
    return connection;
  }

  void Fault(sim::FaultKind kind, int command) {
    sim::FaultPlan plan = encoder_.Faults();
    plan.Add(sim::FaultRule{kind, 0, command, command});
    encoder_.SetFaults(plan);
  }

  sim::Encoder& Encoder() { return encoder_; }
  sim::TcpServer& Server() { return server_; }

 private:
  static sim::EncoderOptions Options(std::chrono::milliseconds time_step) {
    sim::EncoderOptions options;
    options.time_step = time_step;
    return options;
  }

  sim::Encoder encoder_;
  sim::TcpServer server_;
};

}  // namespace tarvo::test_support
