// The simulated encoder on a pseudo-terminal linked as COM6 in a ports folder
// of the test process's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "protocol/frame.h"
#include "protocol/reporting.h"
#include "setup/setup_link.h"
#include "support/simulator.h"
#include "tools/sim/encoder.h"

namespace tarvo::test_support {

using Bytes = std::vector<uint8_t>;

// Frames of one direction, unstuffed, from whichever thread logs them.
class FrameRecorder : public FrameLog {
 public:
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override {
    Bytes frame(bytes.begin(), bytes.end());
    if (const auto length = protocol::UnstuffFrame(frame, frame.size())) {
      frame.resize(*length);
    }
    const std::lock_guard lock(mutex_);
    (direction == FrameDirection::kSent ? sent_ : received_).push_back(std::move(frame));
  }
  std::vector<Bytes> Sent() const {
    const std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<Bytes> Received() const {
    const std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Bytes> sent_;
  std::vector<Bytes> received_;
};

class SimulatorFixture : public ::testing::Test {
 protected:
  static constexpr const char* kPortName = "COM6";

  // Set once per process, before any thread runs: the library looks the
  // folder up on every open.
  static const std::string& PortsDir() {
    static const std::string dir = [] {
      std::string path =
          (std::filesystem::temp_directory_path() / ("setup-ports-" + std::to_string(::getpid()))).string();
      ::setenv("TARVO_PORTS_DIR", path.c_str(), 1);
      return path;
    }();
    return dir;
  }

  void StartEncoder(int required_baud, sim::EncoderOptions options = {}) {
    encoder_ = std::make_unique<sim::Encoder>(std::move(options));
    servers_ = std::make_unique<SimulatorServers>(*encoder_);
    ASSERT_TRUE(servers_->ServeSerial(kPortName, PortsDir(), required_baud, &encoder_side_));
  }

  // A port name whose link leads nowhere, so opening it fails on any machine.
  void MapToNothing(const std::string& port_name) {
    std::filesystem::create_directories(PortsDir());
    const auto link = std::filesystem::path(PortsDir()) / port_name;
    std::filesystem::create_symlink(std::filesystem::path(PortsDir()) / "nothing", link);
    dangling_.push_back(link);
  }

  // A port name whose pseudo-terminal another holder keeps open exclusively
  // and locked, as another program running on the port would.
  void MapToHeldPort(const std::string& port_name) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    held_.insert(held_.end(), {master, slave});
    ASSERT_EQ(::flock(slave, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::ioctl(slave, TIOCEXCL, nullptr), 0);
    std::filesystem::create_directories(PortsDir());
    const auto link = std::filesystem::path(PortsDir()) / port_name;
    std::filesystem::create_symlink(name, link);
    dangling_.push_back(link);
  }

  void TearDown() override {
    for (const int fd : held_) {
      ::close(fd);
    }
    held_.clear();
    servers_.reset();
    std::error_code ignored;
    for (const auto& link : dangling_) {
      std::filesystem::remove(link, ignored);
    }
    std::filesystem::remove(PortsDir(), ignored);
  }

  static setup::LinkSettings Settings(int ack_timeout_ms = 150) {
    setup::LinkSettings settings;
    settings.port_name = kPortName;
    settings.ack_timeout_ms = ack_timeout_ms;
    return settings;
  }

  // Short waits: what is under test here is what happens, not how slowly.
  static setup::LinkTiming Quick() {
    setup::LinkTiming timing;
    timing.settle = std::chrono::milliseconds(5);
    timing.byte_pause = std::chrono::milliseconds(1);
    return timing;
  }

  std::unique_ptr<sim::Encoder> encoder_;
  std::unique_ptr<SimulatorServers> servers_;
  FrameRecorder encoder_side_;
  std::vector<std::filesystem::path> dangling_;
  std::vector<int>
      held_;  // descriptors of MapToHeldPort's pseudo-terminals  // "-> " the encoder sent, "<- " it received
};

}  // namespace tarvo::test_support
