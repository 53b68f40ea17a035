#pragma once

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "comlink/port_names.h"
#include "support/temporary_folder.h"

namespace tarvo::test_support {

// A pseudo-terminal whose slave side the library opens as COM<n+1> through a symlink
// in a temporary ports folder; the test plays the encoder on the master side.
class PtyFixture : public ::testing::Test {
 protected:
  static constexpr int kPort = 4;  // COM5

  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path().string();
    ASSERT_EQ(::setenv("TARVO_PORTS_DIR", dir_.c_str(), 1), 0);
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    slave_path_ = name;
    // Keep a handle on the slave so the pseudo-terminal's settings can be inspected and
    // the master does not see a hang-up between the library's opens.
    probe_ = slave;
    ASSERT_EQ(::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(master_, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(master_, TCSANOW, &raw), 0);
    MapPort(kPort, slave_path_);
  }

  void TearDown() override {
    if (master_ >= 0)
      ::close(master_);
    if (probe_ >= 0)
      ::close(probe_);
    ::unsetenv("TARVO_PORTS_DIR");
  }

  void MapPort(int port_number, const std::string& target) {
    const std::string link = dir_ + "/" + comlink::PortName(port_number);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
  }

  void SendFromDevice(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the library has sent so far, collected until `expected` bytes arrived or
  // two seconds passed.
  std::string ReceiveAtDevice(std::size_t expected) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    char chunk[4096];
    while (got.size() < expected && std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n > 0) {
        got.append(chunk, static_cast<std::size_t>(n));
      } else {
        pollfd entry{master_, POLLIN, 0};
        ::poll(&entry, 1, 10);
      }
    }
    return got;
  }

  // Bytes the library sent that are still unread, without waiting for more.
  std::string DrainDevice() {
    std::string got;
    char chunk[4096];
    for (int i = 0; i < 64; ++i) {
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0)
        break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }

  termios SlaveSettings() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(probe_, &t), 0);
    return t;
  }

  // Polls `condition` until it holds or two seconds have passed.
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  TemporaryFolder folder_{"comlink-test"};
  std::string dir_;
  std::string slave_path_;
  int master_ = -1;
  int probe_ = -1;
};

}  // namespace tarvo::test_support
