// The simulated encoder's clock arithmetic and its state file.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/sim/encoder_state.h"

namespace tarvo::sim {
namespace {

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

}  // namespace
}  // namespace tarvo::sim
