// How the simulator cuts received bytes into frames and shapes its replies in
// time (delay, split and coalesced writes), without a transport.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "protocol/reporting.h"
#include "sim_test_support.h"
#include "support/recording.h"
#include "tools/sim/encoder_state.h"
#include "tools/sim/faults.h"
#include "tools/sim/frame_assembler.h"
#include "tools/sim/session.h"

namespace tarvo::sim {
namespace {

using test_support::Bytes;
using test_support::SplitFrames;
using test_support::WireFrame;

TEST(FrameAssemblerTest, CutsAStreamIntoFramesWhateverTheChunks) {
  const Bytes first = WireFrame("2d,05,4d,49,60,01,ff", 0xFD);  // escapes inside
  const Bytes second = WireFrame("17,01,0d");
  Bytes stream = {0x00, 0xFF, 0x55};  // noise before
  stream.insert(stream.end(), first.begin(), first.end());
  stream.insert(stream.end(), {0xFD, 0x13});  // noise between
  stream.insert(stream.end(), second.begin(), second.end());
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{7}, stream.size()}) {
    FrameAssembler assembler;
    std::vector<FrameAssembler::Output> out;
    for (size_t i = 0; i < stream.size(); i += chunk) {
      assembler.Push(std::span<const uint8_t>(stream).subspan(i, std::min(chunk, stream.size() - i)), out);
    }
    ASSERT_EQ(out.size(), 2u) << "chunks of " << chunk;
    EXPECT_EQ(out[0].event, FrameAssembler::Event::kFrame);
    EXPECT_EQ(out[0].bytes, first);
    EXPECT_EQ(out[1].bytes, second);
  }
}

TEST(FrameAssemblerTest, OverlongAndCutFramesAreReportedOnce) {
  FrameAssembler assembler;
  std::vector<FrameAssembler::Output> out;
  Bytes overlong(3 * FrameAssembler::kCapacity, 0x41);
  overlong.front() = 0xFE;
  overlong.back() = 0xFF;
  assembler.Push(overlong, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].event, FrameAssembler::Event::kOverflow);

  out.clear();
  const Bytes cut = {0xFE, 0x00, 0x00, 0x07};
  const Bytes whole = WireFrame("17,01,0d");
  assembler.Push(cut, out);
  assembler.Push(whole, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].event, FrameAssembler::Event::kInterrupted);
  EXPECT_EQ(out[0].bytes, cut);
  EXPECT_EQ(out[1].bytes, whole);
}

// Line noise of any kind: every reply is a well-formed frame, nothing grows
// without bound, and a good command afterwards is still answered.
TEST(SessionTest, GarbageNeverStallsTheEncoder) {
  Encoder encoder;
  Session session(encoder, nullptr);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes noise(200'000);
  for (auto& b : noise) {
    b = static_cast<uint8_t>(byte(random));
  }
  const auto now = Session::Clock::now();
  session.Receive(noise, now);
  for (const auto& write : session.TakeDue(now)) {
    for (const auto& frame : SplitFrames(write)) {
      EXPECT_GE(protocol::CheckAcknowledgement(frame), 1) << "noise is never acknowledged positively";
    }
  }
  session.Receive(Bytes{0xFF}, now);  // ends whatever frame the noise left open
  session.Receive(WireFrame(protocol::RequestClock()), now);
  const auto writes = session.TakeDue(now);
  ASSERT_FALSE(writes.empty());
  Bytes tail;
  for (const auto& w : writes) {
    tail.insert(tail.end(), w.begin(), w.end());
  }
  const auto frames = SplitFrames(tail);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(protocol::CheckAcknowledgement(frames[frames.size() - 2]), 0);
  EXPECT_EQ(protocol::CheckElement(frames.back(), 0x0D), 0);
}

using ::tarvo::test_support::RecordingLog;

TEST(SessionTest, DelaySplitAndCoalesceShapeTheWrites) {
  using std::chrono::milliseconds;
  const auto t0 = Session::Clock::now();
  struct Case {
    std::string name;
    std::string faults;
    int delay_ms;
    // (ms after the command, bytes) of every write
    std::vector<std::pair<int, size_t>> writes;
  };
  const size_t ack = 11;
  const size_t answer = 15;  // "2d,05,4d,49,70,01,value" framed
  const std::vector<Case> cases = {
      {"plain", "", 0, {{0, ack}, {0, answer}}},
      {"delay before each frame", "", 100, {{100, ack}, {200, answer}}},
      {"coalesce", "coalesce", 100, {{100, ack + answer}}},
      {"split into 4-byte pieces",
       "split=4",
       0,
       {{0, 4}, {5, 4}, {10, 3}, {15, 4}, {20, 4}, {25, 4}, {30, 3}}},
      {"garbage goes with the ack", "garbage=3", 0, {{0, 3 + ack}, {0, answer}}},
      {"no ack: answer alone", "no-ack", 50, {{50, answer}}},
  };
  for (const auto& c : cases) {
    EncoderOptions options;
    options.reply_delay = milliseconds(c.delay_ms);
    if (!c.faults.empty()) {
      options.faults = FaultPlan(ParseFaults(c.faults, nullptr).value());
    }
    Encoder encoder(options);
    RecordingLog log;
    Session session(encoder, &log);
    session.Receive(WireFrame(protocol::ReadParameterLong(0x70, 1)), t0);
    std::vector<std::pair<int, size_t>> writes;
    for (int guard = 0; guard < 100; ++guard) {
      const auto due = session.NextDue();
      if (!due) {
        break;
      }
      for (const auto& w : session.TakeDue(*due)) {
        writes.emplace_back(static_cast<int>(std::chrono::duration_cast<milliseconds>(*due - t0).count()),
                            w.size());
      }
    }
    EXPECT_EQ(writes, c.writes) << c.name;
    EXPECT_EQ(log.Lines().front().substr(0, 3), "<- ") << c.name;
    EXPECT_EQ(log.Lines().back().substr(0, 3), "-> ") << c.name;
  }
}

TEST(SessionTest, CloseAfterStopsListening) {
  EncoderOptions options;
  options.faults = FaultPlan({{FaultKind::kCloseAfter, 2, 1, INT_MAX}});
  Encoder encoder(options);
  Session session(encoder, nullptr);
  const auto now = Session::Clock::now();
  Bytes three;
  for (int i = 0; i < 3; ++i) {
    const Bytes frame = WireFrame(protocol::RequestClock());
    three.insert(three.end(), frame.begin(), frame.end());
  }
  session.Receive(three, now);
  EXPECT_FALSE(session.Finished()) << "the replies are still to be written";
  size_t frames = 0;
  for (const auto& w : session.TakeDue(now)) {
    frames += SplitFrames(w).size();
  }
  EXPECT_EQ(frames, 4u) << "two commands answered, the third ignored";
  EXPECT_TRUE(session.Finished());
  EXPECT_EQ(encoder.CommandCount(), 2);
}

}  // namespace
}  // namespace tarvo::sim
