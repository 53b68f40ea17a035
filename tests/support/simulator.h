#pragma once

// The in-process simulated encoder served the way the programs reach a real
// one: on a loopback TCP port and on a pseudo-terminal linked as a COM name
// in a ports folder. The encoder itself belongs to the test.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "protocol/reporting.h"
#include "tools/sim/encoder.h"
#include "tools/sim/serial_server.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::test_support {

class SimulatorServers {
 public:
  explicit SimulatorServers(sim::Encoder& encoder) : encoder_(encoder) {}
  ~SimulatorServers() { Stop(); }
  SimulatorServers(const SimulatorServers&) = delete;
  SimulatorServers& operator=(const SimulatorServers&) = delete;

  // Listens on a free port of 127.0.0.1; `log` (may be null) sees the
  // encoder's side of every frame.
  ::testing::AssertionResult ServeTcp(FrameLog* log = nullptr) {
    tcp_ = std::make_unique<sim::TcpServer>(encoder_, sim::TcpServerOptions{}, log);
    if (tcp_->Start() != 0) {
      return ::testing::AssertionFailure() << "simulator on TCP: " << tcp_->LastError();
    }
    return ::testing::AssertionSuccess();
  }
  int TcpPort() const { return tcp_ ? tcp_->Port() : 0; }

  // Links a new pseudo-terminal as `port_name` in `ports_dir`; with
  // `required_baud` the encoder answers only at that speed.
  ::testing::AssertionResult ServeSerial(const std::string& port_name, const std::string& ports_dir,
                                         int required_baud = 0, FrameLog* log = nullptr) {
    sim::SerialServerOptions options;
    options.port_name = port_name;
    options.ports_dir = ports_dir;
    options.required_baud = required_baud;
    serial_ = std::make_unique<sim::SerialServer>(encoder_, options, log);
    if (serial_->Start() != 0) {
      return ::testing::AssertionFailure() << "simulator on " << port_name << ": " << serial_->LastError();
    }
    return ::testing::AssertionSuccess();
  }

  void Stop() {
    if (serial_) {
      serial_->Stop();
    }
    if (tcp_) {
      tcp_->Stop();
    }
    serial_.reset();
    tcp_.reset();
  }

 private:
  sim::Encoder& encoder_;
  std::unique_ptr<sim::TcpServer> tcp_;
  std::unique_ptr<sim::SerialServer> serial_;
};

}  // namespace tarvo::test_support
