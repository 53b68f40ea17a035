// How readings become meter values and chart samples.
#include "config/measure/readings.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::measure {
namespace {

using namespace std::chrono_literals;

struct KhzRow {
  std::string name;
  double khz;
  int value;
};

class MeterValueTest : public ::testing::TestWithParam<KhzRow> {};

// The scale is linear at 50 per kHz, so 40.012 kHz gives 2000.6 and rounds to 2001. The limit has
// to be applied before the conversion to int: 1e12 kHz would be 5e13, more than a 32-bit int
// holds. Infinity gives 0, not full scale.
TEST_P(MeterValueTest, FiftyPerKhzWithinTheScale) {
  EXPECT_EQ(MeterValueFromKhz(GetParam().khz), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, MeterValueTest,
    ::testing::Values(KhzRow{"silence", 0.0, 0}, KhzRow{"yellow begins at 60 kHz", 60.0, kMeterLowThreshold},
                      KhzRow{"red begins at 80 kHz", 80.0, kMeterHighThreshold},
                      KhzRow{"full FM deviation", 75.0, 3750}, KhzRow{"rounded to the nearest", 40.012, 2001},
                      KhzRow{"100 kHz is full scale", 100.0, kMeterFullScale},
                      KhzRow{"above the scale is held at full scale", 1e12, kMeterFullScale},
                      KhzRow{"negative is nothing", -3.0, 0},
                      KhzRow{"not a number is nothing", std::numeric_limits<double>::quiet_NaN(), 0},
                      KhzRow{"infinity is nothing", std::numeric_limits<double>::infinity(), 0}),
    tarvo::test_support::RowName{});

TEST(ReadingsTest, MeterTakesReadingsOneAndTwoChartTakesThree) {
  // 61.0 * 50 = 3050 and 22.5 * 50 = 1125. The eight readings all differ, so taking one from the
  // wrong position shows up.
  const device::DynamicReadings readings = {61.0, 22.5, 71.25, 6.75, -1.0, 4.0, 1.0, 2.0};
  EXPECT_EQ(MeterChannels(readings), (std::array<int, 2>{3050, 1125}));
  EXPECT_EQ(ChartValueKhz(readings), 71.25);
  EXPECT_EQ(ChartValueKhz({0, 0, std::numeric_limits<double>::quiet_NaN()}), 0.0);
}

TEST(SampleHistoryTest, KeepsTheLastSixtyOldestFirst) {
  SampleHistory history;
  EXPECT_TRUE(history.OldestFirst().empty());
  for (int i = 1; i <= 3; ++i) {
    history.Add(i);
  }
  EXPECT_EQ(history.OldestFirst(), (std::vector<double>{1, 2, 3}));
  // 65 values have now been added to a history of 60, so the first five are gone and 6 is the
  // oldest left.
  for (int i = 4; i <= 65; ++i) {
    history.Add(i);
  }
  const auto samples = history.OldestFirst();
  ASSERT_EQ(samples.size(), 60u);
  EXPECT_EQ(samples.front(), 6.0);
  EXPECT_EQ(samples.back(), 65.0);
  history.Clear();
  EXPECT_EQ(history.Count(), 0);
  // Adding after Clear on a full history shows that neither old values nor an old position
  // survive.
  history.Add(7.0);
  EXPECT_EQ(history.OldestFirst(), std::vector<double>{7.0});
}

TEST(SamplePacerTest, FirstValueAtOnceThenTheHighestOfEachSecond) {
  SamplePacer pacer(1000ms);
  // Times are passed in, so the test never sleeps. t0 is the clock's epoch, which must count as an
  // ordinary window start.
  const SamplePacer::Clock::time_point t0{};
  std::vector<double> samples;
  auto add = [&](double value, std::chrono::milliseconds at) {
    if (const auto sample = pacer.Add(value, t0 + at)) {
      samples.push_back(*sample);
    }
  };
  add(10.0, 0ms);
  add(30.0, 120ms);
  add(50.0, 480ms);
  add(20.0, 990ms);
  add(40.0, 1000ms);  // completes the first second: highest 50
  add(45.0, 1130ms);
  add(35.0, 2010ms);  // the second window began at 1000 ms
  EXPECT_EQ(samples, (std::vector<double>{10.0, 50.0, 45.0}));
}

TEST(SamplePacerTest, AfterALongGapAndAfterRestartTheWindowStartsAfresh) {
  SamplePacer pacer(1000ms);
  const SamplePacer::Clock::time_point t0{};
  ASSERT_TRUE(pacer.Add(1.0, t0));
  // The late value closes the window and opens the next at 5000 ms. Had the start moved on by only
  // one second, 5900 ms would already yield a sample. At 6000 ms the closing value itself counts:
  // the highest of 3 and 4 is 4.
  EXPECT_EQ(pacer.Add(2.0, t0 + 5000ms), 2.0);
  EXPECT_FALSE(pacer.Add(3.0, t0 + 5900ms));  // a new window from 5000 ms
  EXPECT_EQ(pacer.Add(4.0, t0 + 6000ms), 4.0);
  pacer.Restart();
  // Only 100 ms after the last sample, yet returned at once. The negative value shows that no
  // earlier maximum, nor a zero, takes part.
  EXPECT_EQ(pacer.Add(-1.0, t0 + 6100ms), -1.0);
}

}  // namespace
}  // namespace tarvo::measure
