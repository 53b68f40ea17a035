/*
 * Checks Ping against loopback and the German texts PingResultText makes of its outcome. Tests
 * that need a reply first ask EchoFacilityAvailable and skip when no ICMP socket can be opened;
 * the others run without one. The name tests pass in their own HostResolver, so no real lookup
 * takes place.
 */
#include "controls/ping.h"

#include <cerrno>
#include <optional>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

#include <gtest/gtest.h>

#include "support/echo_facility.h"

namespace tarvo::controls {
namespace {

using test_support::EchoFacilityAvailable;

TEST(PingTest, LoopbackAnswersWithTheSentData) {
  if (!EchoFacilityAvailable()) {
    GTEST_SKIP() << "no ICMP socket on this machine";
  }
  // The sizes run from no data at all up to 255, the largest a uint8_t can hold.
  for (uint8_t size : {uint8_t{0}, uint8_t{4}, kPingDataSize, uint8_t{255}}) {
    PingReply reply;
    ASSERT_TRUE(Ping("127.0.0.1", reply, kPingTimeToLive, 2000, size)) << "data size " << int{size};
    EXPECT_EQ(reply.Address, htonl(INADDR_LOOPBACK));
    EXPECT_LT(reply.RoundTripMs, 2000u);
  }
}

TEST(PingTest, DottedAddressIsNotLookedUp) {
  if (!EchoFacilityAvailable()) {
    GTEST_SKIP() << "no ICMP socket on this machine";
  }
  int lookups = 0;
  // Counts its calls and answers loopback in network byte order, so the ping by name gets a real
  // reply too.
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

TEST(PingTest, UnresolvableNameFailsWithoutSending) {
  const HostResolver nothing = [](const std::string&) -> std::optional<uint32_t> { return std::nullopt; };
  // Marker values: a ping that fails must leave the caller's reply as it was.
  PingReply reply{123, 456};
  EXPECT_FALSE(Ping("no-such-encoder", reply, kPingTimeToLive, 100, 8, nothing));
  EXPECT_EQ(reply.Address, 123u);
  EXPECT_EQ(reply.RoundTripMs, 456u);
}

// The 7 is RoundTripMs, the second member of PingReply; the address does not appear in the text.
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
