// The simulator's pieces that need no transport: fault syntax, the state
// file, the clock arithmetic, frame assembly and timed replies.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "sim_test_support.h"
#include "tools/sim/encoder_state.h"
#include "tools/sim/faults.h"
#include "tools/sim/frame_assembler.h"
#include "tools/sim/session.h"

namespace tarvo::sim {
namespace {

using testing::Bytes;
using testing::SplitFrames;
using testing::WireFrame;

struct FaultTextCase {
  std::string name;
  std::string text;
  std::vector<FaultRule> rules;
};

TEST(FaultSyntaxTest, ValidTexts) {
  const std::vector<FaultTextCase> cases = {
      {"one command", "no-ack@3", {{FaultKind::kNoAck, 0, 3, 3}}},
      {"every command", "bad-crc", {{FaultKind::kBadCrc, 0, 1, INT_MAX}}},
      {"range", "no-answer@5-7", {{FaultKind::kNoAnswer, 0, 5, 7}}},
      {"open range", "garbage@4+", {{FaultKind::kGarbage, kDefaultGarbageLength, 4, INT_MAX}}},
      {"nak with code", "nak=5@4", {{FaultKind::kNak, 5, 4, 4}}},
      {"nak default", "nak@1", {{FaultKind::kNak, kDefaultNakCode, 1, 1}}},
      {"hex element", "wrong-element=0x3b@9", {{FaultKind::kWrongElement, 0x3B, 9, 9}}},
      {"element + 1", "wrong-element@2", {{FaultKind::kWrongElement, kWrongElementPlusOne, 2, 2}}},
      {"split", "split", {{FaultKind::kSplit, kDefaultSplitPiece, 1, INT_MAX}}},
      {"close-after", "close-after=10", {{FaultKind::kCloseAfter, 10, 1, INT_MAX}}},
      {"list", "coalesce,no-ack@2", {{FaultKind::kCoalesce, 0, 1, INT_MAX}, {FaultKind::kNoAck, 0, 2, 2}}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto rules = ParseFaults(c.text, &error);
    ASSERT_TRUE(rules.has_value()) << c.name << ": " << error;
    EXPECT_EQ(*rules, c.rules) << c.name;
    for (const auto& rule : *rules) {
      EXPECT_EQ(ParseFaults(FormatFault(rule), nullptr).value_or(std::vector<FaultRule>{}),
                std::vector<FaultRule>{rule})
          << c.name << ": " << FormatFault(rule);
    }
  }
}

TEST(FaultSyntaxTest, RefusedTexts) {
  for (const char* text : {"", "no-ack@", "no-ack@0", "no-ack@5-3", "no-ack=2", "close-after",
                           "close-after=0", "close-after=3@2", "nak=300", "split=0", "garbage=x", "jam@1",
                           "no-ack@1,", "no-ack@-1", "garbage=5000"}) {
    std::string error;
    EXPECT_FALSE(ParseFaults(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

struct ClockCase {
  std::string name;
  ClockReading from;
  int64_t elapsed_ms;
  ClockReading expected;
};

TEST(ClockTest, Advances) {
  const std::vector<ClockCase> cases = {
      {"seconds", {24, 3, 1, 12, 0, 0, 0, 4}, 1'500, {24, 3, 1, 12, 0, 1, 50, 4}},
      {"new year", {24, 12, 31, 23, 59, 59, 0, 0}, 1'000, {25, 1, 1, 0, 0, 0, 0, 0}},
      {"leap day", {24, 2, 28, 23, 0, 0, 0, 0}, 3'600'000, {24, 2, 29, 0, 0, 0, 0, 0}},
      {"no leap day in 2025", {25, 2, 28, 23, 0, 0, 0, 0}, 3'600'000, {25, 3, 1, 0, 0, 0, 0, 0}},
      {"2100 wraps to 2000", {99, 12, 31, 23, 59, 59, 0, 0}, 1'000, {0, 1, 1, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdvanceClock(c.from, std::chrono::milliseconds(c.elapsed_ms)), c.expected) << c.name;
  }
  EXPECT_FALSE(IsValidClock({23, 2, 29, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(IsValidClock({24, 2, 29, 0, 0, 0, 0, 0}));
}

TEST(StateFileTest, RoundTripKeepsEveryValue) {
  EncoderState state = EncoderState::Defaults();
  state.presets[7].InputLevel = 0.1;  // not exact in binary: must survive to the bit
  state.presets[0].AnalogThreshold = -1.0 / 3.0;
  state.device.CorrectionValues[19] = 1e-9;
  state.status.AesFramePresent = 0;
  state.clock = {31, 3, 24, 13, 5, 9, 42, 0x23};
  state.assignments[1][9] = {13, 1};
  EncoderState loaded;
  std::string error;
  ASSERT_EQ(ParseState(FormatState(state), loaded, &error), 0) << error;
  EXPECT_EQ(loaded, state);
}

TEST(StateFileTest, BadLinesAreRefusedAndChangeNothing) {
  for (const char* text :
       {"device.Nothing = 1", "preset9.InputSource = 1", "preset1.InputSource = abc",
        "device.CorrectionValues = 1", "device.CorrectionValues.21 = 1", "device.LevelUnit.1 = 1",
        "clock = 2024-02-30 00:00:00", "led.13 = 0 0", "relay.1 = 1", "no equals sign"}) {
    EncoderState state = EncoderState::Defaults();
    std::string error;
    EXPECT_EQ(ParseState(std::string("status.InputInUse = 0\n") + text + "\n", state, &error), -1) << text;
    EXPECT_NE(error.find("line 2"), std::string::npos) << text << ": " << error;
    EXPECT_EQ(state, EncoderState::Defaults()) << text;
  }
}

TEST(StateFileTest, AbsentKeysKeepTheirValues) {
  EncoderState state = EncoderState::Defaults();
  ASSERT_EQ(
      ParseState("# a demo\n\npreset2.MaxDeviation = 50   # narrower\nclock.offset = 0x22\n", state, nullptr),
      0);
  EncoderState expected = EncoderState::Defaults();
  expected.presets[1].MaxDeviation = 50;
  expected.clock.offset_code = 0x22;
  EXPECT_EQ(state, expected);
}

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

class RecordingLog : public FrameLog {
 public:
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override {
    lines.push_back(FormatPortLogLine(static_cast<int>(direction), bytes));
  }
  std::vector<std::string> lines;
};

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
    EXPECT_EQ(log.lines.front().substr(0, 3), "<- ") << c.name;
    EXPECT_EQ(log.lines.back().substr(0, 3), "-> ") << c.name;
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
