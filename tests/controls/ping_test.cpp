#include "controls/ping.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <stop_token>
#include <thread>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "support/silent_loopback.h"

namespace tarvo::controls {
namespace {

// Only loopback is ever pinged here. Whether this machine lets us open an
// ICMP socket at all (unprivileged ping sockets or root) decides whether
// the live cases can run.
bool EchoFacilityAvailable() {
  PingReply reply;
  return Ping("127.0.0.1", reply, kPingTimeToLive, 1000, kPingDataSize) || errno != EPERM;
}

TEST(PingTest, LoopbackAnswersWithTheSentData) {
  if (!EchoFacilityAvailable()) {
    GTEST_SKIP() << "no ICMP socket on this machine";
  }
  for (uint8_t size : {uint8_t{0}, uint8_t{4}, kPingDataSize, uint8_t{255}}) {
    PingReply reply;
    ASSERT_TRUE(Ping("127.0.0.1", reply, kPingTimeToLive, 2000, size)) << "data size " << int{size};
    EXPECT_EQ(reply.Address, htonl(INADDR_LOOPBACK));
    EXPECT_LT(reply.RoundTripMs, 2000u);
  }
}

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

TEST(PingTest, DottedAddressIsNotLookedUp) {
  if (!EchoFacilityAvailable()) {
    GTEST_SKIP() << "no ICMP socket on this machine";
  }
  int lookups = 0;
  const HostResolver counting = [&](const std::string&) -> std::optional<uint32_t> {
    ++lookups;
    return htonl(INADDR_LOOPBACK);
  };
  PingReply reply;
  EXPECT_TRUE(Ping("127.0.0.1", reply, kPingTimeToLive, 2000, 8, counting));
  EXPECT_EQ(lookups, 0);
  EXPECT_TRUE(Ping("encoder-site-a", reply, kPingTimeToLive, 2000, 8, counting));
  EXPECT_EQ(lookups, 1);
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

TEST(PingTest, UnresolvableNameFailsWithoutSending) {
  const HostResolver nothing = [](const std::string&) -> std::optional<uint32_t> { return std::nullopt; };
  PingReply reply{123, 456};
  EXPECT_FALSE(Ping("no-such-encoder", reply, kPingTimeToLive, 100, 8, nothing));
  EXPECT_EQ(reply.Address, 123u);
  EXPECT_EQ(reply.RoundTripMs, 456u);
}

TEST(PingTest, ResultTexts) {
  EXPECT_EQ(PingResultText(false, {}), "Keine Antwort.");
  EXPECT_EQ(PingResultText(true, PingReply{0, 7}), "Antwort in 7ms");
}

// Only a refusal to send at all reads as "not possible"; a reply that did not
// come, whatever errno says about it, stays "Keine Antwort.".
TEST(PingTest, ResultTextsByTheFailuresErrno) {
  const std::string not_possible = std::string("Ping nicht möglich: ") + kPingNotPermittedReason;
  const struct {
    int error;
    std::string text;
  } rows[] = {{EPERM, not_possible},         {EACCES, not_possible},
              {ETIMEDOUT, "Keine Antwort."}, {EHOSTUNREACH, "Keine Antwort."},
              {EPROTO, "Keine Antwort."},    {0, "Keine Antwort."}};
  for (const auto& row : rows) {
    EXPECT_EQ(PingResultText(false, {}, row.error), row.text) << row.error;
  }
  EXPECT_EQ(PingResultText(true, PingReply{0, 7}, EPERM), "Antwort in 7ms")
      << "a reply wins over a stale errno";
}

}  // namespace
}  // namespace tarvo::controls
