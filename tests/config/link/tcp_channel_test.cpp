/*
 * Checks how a byte stream is cut into frames that run from 0xFE to 0xFF, and how a TCP channel
 * connects, sends, receives, times out, closes and is cancelled. The channel tests use real
 * loopback sockets: the channel connects to the fixture's peer, the peer's bytes pass through the
 * receive thread into a queue, and Take draws frames from that queue. Warnings and port log lines
 * go to recorders whose content is compared exactly. The choice of an address is tested on
 * hand-built lists without a socket.
 */
#include "config/link/tcp_channel.h"

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#endif

#include <gtest/gtest.h>

#include "config/link/link_test_support.h"
#include "config/link/loopback_peer.h"
#include "row_name.h"

namespace tarvo::link {
namespace {

using test_support::Bytes;
using test_support::RecordingLog;
using test_support::RecordingSink;
using Frames = std::vector<std::vector<uint8_t>>;

// ---------------------------------------------------------------------------
// The splitter alone.

struct SplitRow {
  std::string name;
  std::vector<std::vector<uint8_t>> pieces;  // one Feed call each
  // Whole frames, with the start and stop bytes included.
  Frames expected;
};

void PrintTo(const SplitRow& row, std::ostream* out) {
  *out << row.name;
}

class FrameSplitterTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(FrameSplitterTest, CutsTheStreamIntoFrames) {
  // One splitter serves all pieces of a row, because an unfinished frame has to survive from one
  // Feed call to the next.
  FrameSplitter splitter;
  Frames frames;
  for (const auto& piece : GetParam().pieces) {
    // The span is a mere view of the bytes, so the frame is copied before the callback returns.
    splitter.Feed(piece, [&](std::span<const uint8_t> f) { frames.emplace_back(f.begin(), f.end()); });
  }
  EXPECT_EQ(frames, GetParam().expected);
}

// The filler 0x11 is neither start nor stop byte, so the frame can end at its last byte alone. The
// length must be at least 2: front() needs an element, and with a single byte the stop byte would
// overwrite the start byte.
std::vector<uint8_t> LongFrame(size_t length) {
  std::vector<uint8_t> frame(length, 0x11);
  frame.front() = 0xFE;
  frame.back() = 0xFF;
  return frame;
}

// Puts the parts into one piece, so that the overflow falls in the middle of a Feed call and not
// at its edge.
std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The buffer holds 1024 bytes, stop byte included. Of the 1500 byte frame nothing is delivered,
// and its late 0xFF counts as a byte between frames. In the last row 1024 start bytes fill the
// buffer without a stop byte; byte 1025, again 0xFE, overflows it and opens the frame FE 09 FF.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrameSplitterTest,
    ::testing::Values(SplitRow{"two frames in one receive",
                               {Bytes({0xFE, 0x01, 0xFF, 0xFE, 0x02, 0xFF})},
                               {Bytes({0xFE, 0x01, 0xFF}), Bytes({0xFE, 0x02, 0xFF})}},
                      SplitRow{"frame split over three receives",
                               {Bytes({0xFE, 0x00}), Bytes({0x00, 0x05}), Bytes({0x18, 0xFF})},
                               {Bytes({0xFE, 0x00, 0x00, 0x05, 0x18, 0xFF})}},
                      SplitRow{"bytes between frames are dropped",
                               {Bytes({0x55, 0xFE, 0x01, 0xFF, 0x00, 0xFF, 0x13, 0xFE, 0x02, 0xFF})},
                               {Bytes({0xFE, 0x01, 0xFF}), Bytes({0xFE, 0x02, 0xFF})}},
                      SplitRow{"start byte inside a frame is stored",
                               {Bytes({0xFE, 0xFE, 0x01, 0xFF})},
                               {Bytes({0xFE, 0xFE, 0x01, 0xFF})}},
                      SplitRow{"frame filling the whole buffer", {LongFrame(1024)}, {LongFrame(1024)}},
                      SplitRow{"overlong frame dropped and the next one kept",
                               {LongFrame(1500), Bytes({0xFE, 0x07, 0xFF})},
                               {Bytes({0xFE, 0x07, 0xFF})}},
                      SplitRow{"start byte right at the overflow begins the next frame",
                               {Join({std::vector<uint8_t>(1024, 0xFE), Bytes({0xFE, 0x09, 0xFF})})},
                               {Bytes({0xFE, 0x09, 0xFF})}}),
    tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// The channel against a bare loopback socket playing the encoder.

using test_support::LoopbackPeer;

class TcpChannelTest : public ::testing::Test {
 protected:
  // Opening before accepting works on one thread, since the kernel completes the handshake for a
  // listening socket before anyone accepts.
  void Connect() {
    ASSERT_EQ(channel_.OpenConnection("", "127.0.0.1", peer_.Port()), 0);
    peer_.Accept();
  }

  // Takes one frame; the peer's bytes are already on their way.
  std::vector<uint8_t> Take() {
    std::array<uint8_t, TcpChannel::kTakeCapacity> buffer{};
    size_t length = 0;
    // A failed take becomes an empty vector. It cannot be mistaken for a frame, which has at least
    // its start and stop bytes.
    if (channel_.TakeFrame(buffer, length) != 0) {
      return {};
    }
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)};
  }

  // Waits at most two seconds for the receive thread to queue `count` frames.
  bool WaitForQueuedFrames(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Asking for the count leaves the frames in the queue, so a test can still take them
    // afterwards.
    while (channel_.QueuedFrames() < count) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  RecordingSink sink_;
  RecordingLog log_;
  LoopbackPeer peer_;
  // Declared last and therefore destroyed first: its receive thread ends while the sink, the log
  // and the peer still exist.
  TcpChannel channel_{sink_, &log_};
};

TEST_F(TcpChannelTest, FramesSentAndTakenAreLogged) {
  Connect();
  const auto frame = Bytes({0xFE, 0x00, 0x00, 0x00, 0x03, 0x17, 0x01, 0x0D, 0xB1, 0x82, 0xFF});
  EXPECT_EQ(channel_.SendFrame(frame), 0);
  EXPECT_EQ(peer_.Receive(frame.size()), frame);
  // The leading 0x00 lies outside a frame, so it shows up neither in the frames taken nor in the
  // log.
  peer_.Send(Bytes({0x00, 0xFE, 0x18, 0xFF, 0xFE, 0x2D, 0xFF}));
  EXPECT_EQ(Take(), Bytes({0xFE, 0x18, 0xFF}));
  EXPECT_EQ(Take(), Bytes({0xFE, 0x2D, 0xFF}));
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"-> FE 00 00 00 03 17 01 0D B1 82 FF ", "<- FE 18 FF ",
                                                    "<- FE 2D FF "}));
  EXPECT_TRUE(sink_.Warnings().empty());
}

TEST_F(TcpChannelTest, EmptyQueueTimesOutWithAnEmptyReceivedLine) {
  Connect();
  channel_.SetFrameWait(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Take().empty());
  // The 5 ms below the set wait allow for a timer that fires slightly early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"<- "});
}

TEST_F(TcpChannelTest, DefaultFrameWaitIsAboutOneSecond) {
  Connect();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Take().empty());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  // The upper bound is wide so that a busy machine does not fail the test.
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(TcpChannelTest, FrameWithoutStopByteInItsFirst512BytesFailsCleanly) {
  Connect();
  // 1000 bytes fit the splitter's 1024, so this frame reaches the queue and is refused only when
  // it is taken. The second frame has its stop byte exactly at position 512, the last one allowed.
  peer_.Send(LongFrame(1000));
  peer_.Send(LongFrame(512));
  EXPECT_TRUE(Take().empty());
  // The refused frame must have left the queue, or this take would meet it again.
  EXPECT_EQ(Take(), LongFrame(512));
  // The refused frame is still listed, every byte of it.
  ASSERT_EQ(log_.Lines().size(), 2u);
  // Three characters for the arrow and its blank, then three for each byte: 3003.
  EXPECT_EQ(log_.Lines()[0].size(), 3u + 3u * 1000u);
}

TEST_F(TcpChannelTest, EndedConnectionFailsTheTakeAtOnceButQueuedFramesStay) {
  Connect();
  peer_.Send(Bytes({0xFE, 0x01, 0xFF}));
  peer_.CloseConnection();
  // Far longer than the 10 seconds allowed below, so a take that sat out its wait would fail the
  // test.
  channel_.SetFrameWait(std::chrono::seconds(30));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Take(), Bytes({0xFE, 0x01, 0xFF}));
  EXPECT_TRUE(Take().empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(channel_.IsReceiving());
  // The peer's end of stream stops the receiving, but the channel counts as connected until its
  // own side closes.
  EXPECT_TRUE(channel_.IsConnected());
}

TEST_F(TcpChannelTest, CloseWaitsForTheReceiveThreadAndKeepsQueuedFrames) {
  Connect();
  peer_.Send(Bytes({0xFE, 0x05, 0xFF}));
  channel_.SetFrameWait(std::chrono::seconds(2));
  // Wait until the frame is queued by taking a look through a second frame's arrival.
  for (int i = 0; i < 200 && channel_.QueuedFrames() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(channel_.QueuedFrames(), 1u);
  EXPECT_EQ(channel_.CloseConnection(), 0);
  EXPECT_FALSE(channel_.IsReceiving());
  EXPECT_FALSE(channel_.IsConnected());
  // The queue outlives the connection, so a frame received before the close can still be taken.
  EXPECT_EQ(Take(), Bytes({0xFE, 0x05, 0xFF}));
}

TEST_F(TcpChannelTest, OpeningAgainWhileConnectedDropsTheQueue) {
  Connect();
  peer_.Send(Bytes({0xFE, 0x05, 0xFF}));
  for (int i = 0; i < 200 && channel_.QueuedFrames() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(channel_.OpenConnection("", "127.0.0.1", peer_.Port()), 0);
  // Unlike a close, a new open empties the queue. The peer sends nothing on the second connection,
  // so a frame found here could only stem from the first.
  EXPECT_EQ(channel_.QueuedFrames(), 0u);
}

TEST_F(TcpChannelTest, DestroyingAConnectedChannelEndsItsThreadAndClosesTheConnection) {
  // A channel of its own instead of the fixture's, so that it can be destroyed while the peer is
  // still there to watch.
  auto channel = std::make_unique<TcpChannel>(sink_, &log_);
  ASSERT_EQ(channel->OpenConnection("", "127.0.0.1", peer_.Port()), 0);
  peer_.Accept();
  peer_.Send(Bytes({0xFE, 0x05, 0xFF}));
  channel.reset();  // a thread left running would touch freed memory here
  EXPECT_TRUE(peer_.SeesEndOfStream()) << "the connection stays open after the channel is gone";
}

TEST_F(TcpChannelTest, HostNameLocalhostIsLookedUp) {
  // Here the name is given and the dotted address left empty, the reverse of the other tests.
  ASSERT_EQ(channel_.OpenConnection("localhost", "", peer_.Port()), 0);
  EXPECT_TRUE(channel_.IsConnected());
}

TEST(PreferredAddressTest, TakesTheFirstIpv4AddressWhereverItStands) {
  // The order a resolver may give for "localhost": ::1 first.
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = in6addr_loopback;
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addrinfo second{};
  second.ai_family = AF_INET;
  second.ai_addr = reinterpret_cast<sockaddr*>(&v4);
  addrinfo first{};
  first.ai_family = AF_INET6;
  first.ai_addr = reinterpret_cast<sockaddr*>(&v6);
  first.ai_next = &second;
  // The result is a pointer to the entry in the given list, so the addresses are compared.
  EXPECT_EQ(PreferredAddress(&first), &second);
  // Without an IPv4 address the first entry is taken.
  first.ai_next = nullptr;
  EXPECT_EQ(PreferredAddress(&first), &first);
  // An empty list gives null, which the caller has to expect.
  EXPECT_EQ(PreferredAddress(nullptr), nullptr);
}

struct RefusedRow {
  std::string name;
  std::string host;
  std::string dotted;
  bool real_port;  // false: use the given port
  // Not read when real_port is true.
  int port;
  std::string message;  // %p stands for the listener's port
};

void PrintTo(const RefusedRow& row, std::ostream* out) {
  *out << row.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TcpChannelRefusedTest : public TcpChannelTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(TcpChannelRefusedTest, FailsWithTheConnectionMessage) {
  const RefusedRow& row = GetParam();
  // Read before the listener is closed, while the peer still holds its port.
  const int port = row.real_port ? peer_.Port() : row.port;
  if (row.real_port) {
    peer_.CloseListener();  // nobody listens there any more
  }
  EXPECT_EQ(channel_.OpenConnection(row.host, row.dotted, port), -1);
  std::string message = row.message;
  // Only the row with the listener's port has the mark; the other messages are compared as they
  // stand.
  if (const auto at = message.find("%p"); at != std::string::npos) {
    message.replace(at, 2, std::to_string(port));
  }
  // Exactly one warning is expected, and a failed open leaves the port log empty.
  EXPECT_EQ(sink_.Warnings(), std::vector<std::string>{message});
  EXPECT_FALSE(channel_.IsConnected());
  EXPECT_TRUE(log_.Lines().empty());
}

// 0 and 70000 lie outside the usable ports. The message has to show 70000 as given, not the 4464
// left after a cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(Rows, TcpChannelRefusedTest,
                         ::testing::Values(RefusedRow{"refused", "", "127.0.0.1", true, 0,
                                                      "Keine Verbindung zu '/127.0.0.1' auf Port '%p'!"},
                                           RefusedRow{
                                               "not an address", "", "not-an-address", false, 4001,
                                               "Keine Verbindung zu '/not-an-address' auf Port '4001'!"},
                                           RefusedRow{"port zero", "", "127.0.0.1", false, 0,
                                                      "Keine Verbindung zu '/127.0.0.1' auf Port '0'!"},
                                           RefusedRow{"port beyond 65535", "", "::1", false, 70000,
                                                      "Keine Verbindung zu '/::1' auf Port '70000'!"}),
                         tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// Cancelling.

TEST_F(TcpChannelTest, CancelledTakeStillTakesAQueuedFrameButDoesNotWaitForOne) {
  Connect();
  channel_.SetFrameWait(std::chrono::seconds(30));
  std::stop_source cancel;
  channel_.SetCancel(cancel.get_token());
  peer_.Send(Bytes({0xFE, 0x18, 0xFF}));
  // The frame must be queued before the cancel; otherwise the first take could find an empty queue
  // and return at once with nothing.
  ASSERT_TRUE(WaitForQueuedFrames(1));
  cancel.request_stop();
  EXPECT_EQ(Take(), Bytes({0xFE, 0x18, 0xFF}));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Take().empty());
  // One second against a wait of 30 shows that the cancel, not the timeout, ended the take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"<- FE 18 FF ", "<- "}));
}

}  // namespace
}  // namespace tarvo::link
