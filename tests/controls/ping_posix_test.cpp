// Linux only: stopping the ping of a silent address, whose silence is a
// network namespace of the test's own, and two threads pinging at once,
// whose replies Linux hands to every raw echo socket, so telling them apart is
// this program's own work (on Windows it is the system's).
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "controls/ping.h"
#include "support/echo_facility.h"
#include "support/silent_loopback.h"

namespace tarvo::controls {
namespace {

using test_support::EchoFacilityAvailable;

// The properties dialog and a background check may ping at the same time; the
// first ping of the process probes the echo facility, and each ping must take
// its own reply. ThreadSanitizer watches the shared state.
TEST(PingTest, TwoThreadsPingingAtOnceEachGetAReply) {
  constexpr int kPingsEach = 20;
  std::array<int, 2> answered{};
  {
    std::array<std::jthread, 2> threads;
    for (std::size_t t = 0; t < threads.size(); ++t) {
      threads[t] = std::jthread([&answered, t] {
        for (int i = 0; i < kPingsEach; ++i) {
          PingReply reply;
          answered[t] += Ping("127.0.0.1", reply, kPingTimeToLive, 2000, kPingDataSize) ? 1 : 0;
        }
      });
    }
  }
  if (answered[0] == 0 && answered[1] == 0 && !EchoFacilityAvailable()) {
    GTEST_SKIP() << "no ICMP socket on this machine";
  }
  EXPECT_EQ(answered, (std::array<int, 2>{kPingsEach, kPingsEach}));
}

// A ping of a loopback that answers nothing waits for its timeout; a stop
// ends it, whether it came before the request went out or while the ping
// waits for the reply. A stop that never comes leaves the timeout as it is.
TEST(PingTest, StopEndsThePingOfASilentAddress) {
  if (!EchoFacilityAvailable()) {
    GTEST_SKIP() << "no ICMP socket on this machine";
  }
  const test_support::SilentLoopback silent;
  if (!silent.Entered()) {
    GTEST_SKIP() << silent.Why();
  }
  {
    const std::stop_source never;
    PingReply reply{123, 456};
    EXPECT_FALSE(
        Ping("127.0.0.1", reply, kPingTimeToLive, 150, kPingDataSize, ResolveWithSystem, never.get_token()));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(reply.RoundTripMs, 456u);
  }
  for (const bool while_waiting : {false, true}) {
    SCOPED_TRACE(while_waiting ? "stopped while waiting" : "stopped before");
    std::stop_source stop;
    if (!while_waiting) {
      stop.request_stop();
    }
    PingReply reply{123, 456};
    std::atomic<bool> ended{false};
    bool answered = true;
    int error = 0;
    // Far longer than this test may take: only the stop ends it in time.
    constexpr uint32_t kTimeoutMs = 20'000;
    std::jthread pinging([&] {
      answered = Ping("127.0.0.1", reply, kPingTimeToLive, kTimeoutMs, kPingDataSize, ResolveWithSystem,
                      stop.get_token());
      error = errno;
      ended = true;
    });
    if (while_waiting) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_FALSE(ended) << "the loopback answered: the ping had nothing to wait for";
      stop.request_stop();
    }
    // Bounded by the count of looks, not by the ping: a ping that misses
    // the stop is still running when this gives up after 5 s.
    for (int look = 0; look < 500 && !ended; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ended) << "the stop did not end the ping";
    pinging.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(error, ECANCELED);
    EXPECT_EQ(reply.Address, 123u);
    EXPECT_EQ(reply.RoundTripMs, 456u);
  }
}

}  // namespace
}  // namespace tarvo::controls
