// The simulator on real sockets, in-process: BSD sockets or Winsock. Its
// pseudo-terminal is Linux's, in serial_server_posix_test.cpp.
#include <chrono>
#include <climits>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "client_io.h"
#include "protocol/messages.h"
#include "sim_test_support.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::sim {
namespace {

using std::chrono::milliseconds;
using test_support::Bytes;
using test_support::SplitFrames;
using test_support::WireFrame;
using Clock = std::chrono::steady_clock;

// Puts a simulated encoder behind a TCP server in the test process and talks to it over loopback
// as a client program would. A test calls StartWith first, with options that carry any faults or
// reply delay, then connects, sends stuffed frames and splits the bytes it receives back into
// frames. Replies take their own time, so a test waits for frames or for a closed connection
// before it judges the outcome. Encoder and server belong to the fixture and are made anew for
// each test.
class TcpServerTest : public ::testing::Test {
 protected:
  // The encoder has to exist before the server, which is built on a reference to it. A failing
  // ASSERT leaves this helper, not the test that called it.
  void StartWith(EncoderOptions options) {
    encoder_ = std::make_unique<Encoder>(std::move(options));
    server_ = std::make_unique<TcpServer>(*encoder_);
    ASSERT_EQ(server_->Start(), 0) << server_->LastError();
    ASSERT_NE(server_->Port(), 0);
  }

  // Declared before server_ so that it is destroyed after it: members go in reverse order, and the
  // server was given a reference to this encoder.
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<TcpServer> server_;
};

TEST_F(TcpServerTest, AnswersRequestsOfClientsOneAfterAnother) {
  StartWith({});
  for (int client = 0; client < 3; ++client) {
    Fd fd(ConnectLoopback(server_->Port()));
    ASSERT_GE(fd.get(), 0);
    SendAll(fd.get(), WireFrame(protocol::ReadParameterLong(0x46, 2), static_cast<uint8_t>(client)));
    const auto got = ReadFrames(fd.get(), 2);
    const auto frames = SplitFrames(got.bytes);
    ASSERT_EQ(frames.size(), 2u) << "client " << client;
    EXPECT_EQ(protocol::CheckAcknowledgement(frames[0]), 0);
    EXPECT_EQ(protocol::CheckElement(frames[1], 0x2D), 0);
  }
  EXPECT_EQ(server_->ConnectionsAccepted(), 3);
}

TEST_F(TcpServerTest, OverlappingClientsShareOneEncoder) {
  StartWith({});
  Fd a(ConnectLoopback(server_->Port()));
  Fd b(ConnectLoopback(server_->Port()));
  SendAll(a.get(), WireFrame(protocol::WriteByteLong(0x60, 4, 3)));
  // Waiting for this acknowledgement puts the write before the other client's read; otherwise the
  // two connections would race.
  ASSERT_EQ(SplitFrames(ReadFrames(a.get(), 1).bytes).size(), 1u);
  SendAll(b.get(), WireFrame(protocol::ReadParameterLong(0x70, 4)));
  const auto frames = SplitFrames(ReadFrames(b.get(), 2).bytes);
  ASSERT_EQ(frames.size(), 2u);
  // Unstuffed first, because stuffing can add bytes and move the value away from offset 11.
  EXPECT_EQ(test_support::Unstuffed(frames[1])[11], 3);
}

TEST_F(TcpServerTest, SplitRepliesArriveInPieces) {
  EncoderOptions options;
  options.faults = FaultPlan({{FaultKind::kSplit, 1, 1, INT_MAX}});
  StartWith(options);
  Fd fd(ConnectLoopback(server_->Port()));
  SendAll(fd.get(), WireFrame(protocol::RequestClock()));
  const auto got = ReadFrames(fd.get(), 2);
  ASSERT_EQ(SplitFrames(got.bytes).size(), 2u);
  EXPECT_GT(got.reads, 1) << "one byte every 5 ms cannot all come in one read";
}

TEST_F(TcpServerTest, DelayedRepliesComeLateAndCoalescedTogether) {
  EncoderOptions options;
  options.reply_delay = milliseconds(150);
  // Leaves the first request alone and coalesces the second, so one connection shows both
  // behaviours.
  options.faults = FaultPlan({{FaultKind::kCoalesce, 0, 2, 2}});
  StartWith(options);
  Fd fd(ConnectLoopback(server_->Port()));

  const auto start = Clock::now();
  SendAll(fd.get(), WireFrame(protocol::RequestClock()));
  auto got = ReadFrames(fd.get(), 1);
  EXPECT_GE(Clock::now() - start, milliseconds(150));
  EXPECT_EQ(SplitFrames(got.bytes).size(), 1u) << "without coalescing the answer follows a delay later";
  EXPECT_EQ(SplitFrames(ReadFrames(fd.get(), 1).bytes).size(), 1u);

  SendAll(fd.get(), WireFrame(protocol::RequestClock()));
  got = ReadFrames(fd.get(), 1);
  EXPECT_EQ(SplitFrames(got.bytes).size(), 2u) << "coalesced: both frames in the first read";
}

TEST_F(TcpServerTest, CloseAfterEndsTheConnectionNotTheServer) {
  EncoderOptions options;
  options.faults = FaultPlan({{FaultKind::kCloseAfter, 2, 1, INT_MAX}});
  StartWith(options);
  {
    Fd fd(ConnectLoopback(server_->Port()));
    SendAll(fd.get(), WireFrame(protocol::WriteByteLong(0x60, 1, 1)));
    SendAll(fd.get(), WireFrame(protocol::WriteByteLong(0x60, 1, 2)));
    // Asks for one frame more than the two that come, so that the read goes on until the
    // connection closes.
    const auto got = ReadFrames(fd.get(), 3);
    EXPECT_EQ(SplitFrames(got.bytes).size(), 2u);
    EXPECT_TRUE(got.closed);
  }
  Fd again(ConnectLoopback(server_->Port()));
  SendAll(again.get(), WireFrame(protocol::RequestClock()));
  EXPECT_EQ(SplitFrames(ReadFrames(again.get(), 2).bytes).size(), 2u);
}

TEST_F(TcpServerTest, FloodOfGarbageDoesNotStall) {
  StartWith({});
  Fd fd(ConnectLoopback(server_->Port()));
  Bytes noise(256 * 1024);
  for (size_t i = 0; i < noise.size(); ++i) {
    // The remainder lies between 0 and 250: i = 1 gives 7919 % 251 = 138, i = 2 gives 25.
    noise[i] = static_cast<uint8_t>((i * 7919) % 251);  // no start byte, no stop byte
  }
  SendAll(fd.get(), noise);
  SendAll(fd.get(), WireFrame(protocol::RequestClock()));
  const auto frames = SplitFrames(ReadFrames(fd.get(), 2).bytes);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(protocol::CheckAcknowledgement(frames[0]), 0);
}

TEST_F(TcpServerTest, StopsWithClientsStillConnected) {
  StartWith({});
  Fd fd(ConnectLoopback(server_->Port()));
  SendAll(fd.get(), Bytes{0xFE, 0x00});  // a frame left open
  const auto start = Clock::now();
  // The client stays connected across this call, so a Stop that waited for it to leave would miss
  // the time limit.
  server_->Stop();
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
  EXPECT_TRUE(ReadFrames(fd.get(), 1).closed);
  EXPECT_LT(ConnectLoopback(server_->Port()), 0) << "no longer listening";
}

}  // namespace
}  // namespace tarvo::sim
