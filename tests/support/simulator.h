#pragma once

// The in-process simulated encoder served the way the programs reach a real
// one: on a loopback TCP port and on a pseudo-terminal linked as a COM name
// in a ports folder. The encoder itself belongs to the test. The Windows
// build's simulator has the TCP port only: its serial port is a Linux
// pseudo-terminal.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "protocol/reporting.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"
#ifndef _WIN32
#include "tools/sim/serial_server.h"
#endif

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

#ifdef _WIN32
  ::testing::AssertionResult ServeSerial(const std::string& port_name, const std::string& /*ports_dir*/,
                                         int /*required_baud*/ = 0, FrameLog* /*log*/ = nullptr) {
    return ::testing::AssertionFailure() << "no simulator on " << port_name << ": no pseudo-terminal here";
  }
#else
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
#endif

  void Stop() {
#ifndef _WIN32
    if (serial_) {
      serial_->Stop();
    }
    serial_.reset();
#endif
    if (tcp_) {
      tcp_->Stop();
    }
    tcp_.reset();
  }

 private:
  sim::Encoder& encoder_;
  std::unique_ptr<sim::TcpServer> tcp_;
#ifndef _WIN32
  std::unique_ptr<sim::SerialServer> serial_;
#endif
};

}  // namespace tarvo::test_support
