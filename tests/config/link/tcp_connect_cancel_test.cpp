// Cancelling a connect nobody answers. Linux only: the case needs a
// listener whose full queue makes the kernel drop connection requests (where
// Windows refuses them at once) and reads the kernel's table of TCP sockets
// to know that the connect waits.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/link/link_test_support.h"
#include "config/link/tcp_channel.h"

namespace tarvo::link {
namespace {

using test_support::RecordingSink;

// Whether a connect from this host to 127.0.0.1:`port` waits for its answer
// (SYN_SENT in the kernel's table of IPv4 TCP sockets).
bool ConnectPending(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  char remote_port[8];
  std::snprintf(remote_port, sizeof remote_port, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (remote.size() > 5 && remote.substr(remote.size() - 5) == remote_port && state == "02") {
      return true;
    }
  }
  return false;
}

// A listener whose queue of connections nobody accepts is full: the kernel
// drops further connection requests, and a connect waits the way it waits
// for an encoder that is switched off.
TEST(TcpConnectCancelTest, CancelEndsAConnectNobodyAnswersWithoutTheMessage) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int port = ntohs(address.sin_port);
  std::vector<int> fillers;
  for (int i = 0; i < 2; ++i) {
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), size);
  }

  RecordingSink sink;
  TcpChannel channel(sink);
  std::stop_source cancel;
  channel.SetCancel(cancel.get_token());
  using Clock = std::chrono::steady_clock;
  Clock::time_point cancelled_at{};
  std::thread user([&] {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!ConnectPending(port) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cancelled_at = Clock::now();
    cancel.request_stop();
  });
  const int result = channel.OpenConnection("", "127.0.0.1", port);
  const auto ended_at = Clock::now();
  user.join();
  for (const int filler : fillers) {
    ::close(filler);
  }
  ::close(listener);

  EXPECT_EQ(result, -1);
  EXPECT_LT(ended_at - cancelled_at, std::chrono::seconds(1));
  EXPECT_TRUE(sink.Warnings().empty());
  EXPECT_FALSE(channel.IsConnected());
}

}  // namespace
}  // namespace tarvo::link
