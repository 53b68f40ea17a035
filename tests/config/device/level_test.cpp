#include "config/device/level.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "config/device/real_value.h"

namespace tarvo::device {
namespace {

DeviceRecord Device(std::int32_t level_unit, double sensitivity40k) {
  DeviceRecord device;
  device.LevelUnit = level_unit;
  device.Sensitivity40k = sensitivity40k;
  return device;
}

struct ShowRow {
  std::string label;
  std::int32_t level_unit;
  double sensitivity40k;
  double khz;
  std::string shown;  // "%.1f" of the display value
};

std::ostream& operator<<(std::ostream& out, const ShowRow& row) {
  return out << row.label;
}

class ShowLevel : public testing::TestWithParam<ShowRow> {};

TEST_P(ShowLevel, ShowsInTheChosenUnit) {
  const ShowRow& row = GetParam();
  EXPECT_EQ(FormatRealValue(ToDisplayLevel(row.khz, Device(row.level_unit, row.sensitivity40k))), row.shown);
}

INSTANTIATE_TEST_SUITE_P(Level, ShowLevel,
                         testing::Values(ShowRow{"forty kHz is the sensitivity", 1, 0.0, 40.0, "0.0"},
                                         ShowRow{"seventy-five kHz in dBu", 1, 0.0, 75.0, "5.5"},
                                         ShowRow{"zero kHz shows zero, not minus infinity", 1, 0.0, 0.0,
                                                 "0.0"},
                                         ShowRow{"sensitivity shifts the scale", 1, 6.0, 40.0, "6.0"},
                                         ShowRow{"kHz unit shows kHz unchanged", 0, 6.0, 75.0, "75.0"},
                                         ShowRow{"any non-zero unit means dBu", 2, 0.0, 40.0, "0.0"}));

TEST(LevelRanges, LabelsAtZeroSensitivity) {
  LevelRanges ranges;
  ToDisplayLevel(40.0, Device(0, 0.0), ranges);
  EXPECT_EQ(FormatRealValue(ranges.RangeLowerKhz), "5.0");
  EXPECT_EQ(FormatRealValue(ranges.RangeUpperKhz), "317.7");
  EXPECT_EQ(FormatRealValue(ranges.RangeMidKhz), "20.0");
}

TEST(LevelRanges, RefreshedInEitherUnitFromTheSensitivity) {
  LevelRanges khz_ranges;
  LevelRanges dbu_ranges;
  ToDisplayLevel(1.0, Device(0, 6.0), khz_ranges);
  ToDisplayLevel(1.0, Device(1, 6.0), dbu_ranges);
  EXPECT_EQ(khz_ranges, dbu_ranges);
  // +18 dBu is 12 dB above the 6 dBu that gives 40 kHz.
  EXPECT_NEAR(khz_ranges.RangeUpperKhz, 40.0 * std::pow(10.0, 12.0 / 20.0), 1e-9);
}

TEST(LevelRanges, VanishingScaleShowsZeroAndKeepsRanges) {
  LevelRanges ranges{1.0, 2.0, 3.0};
  EXPECT_EQ(ToDisplayLevel(40.0, Device(1, -10000.0), ranges), 0.0);
  EXPECT_EQ(ranges, (LevelRanges{1.0, 2.0, 3.0}));
  const double back = FromDisplayLevel(6.0, Device(1, -10000.0));
  EXPECT_TRUE(std::isfinite(back));
}

TEST(FromDisplayLevel, EnteredDbuIsStoredInKhz) {
  EXPECT_NEAR(FromDisplayLevel(6.0, Device(1, 0.0)), 79.81, 0.005);
  EXPECT_NEAR(FromDisplayLevel(0.0, Device(1, 0.0)), 40.0, 1e-12);
  EXPECT_EQ(FromDisplayLevel(6.0, Device(0, 0.0)), 6.0);
}

TEST(FromDisplayLevel, InvertsToDisplayLevel) {
  for (const double sensitivity : {-18.0, -3.5, 0.0, 12.0}) {
    for (const double khz : {5.0, 40.0, 75.0, 317.0}) {
      const DeviceRecord device = Device(1, sensitivity);
      EXPECT_NEAR(FromDisplayLevel(ToDisplayLevel(khz, device), device), khz, 1e-9 * khz)
          << "S=" << sensitivity << " x=" << khz;
    }
  }
}

TEST(AnalogThreshold, AlwaysInDbuWhateverTheUnit) {
  const DeviceRecord khz_device = Device(0, 0.0);
  LevelRanges ranges;
  EXPECT_EQ(FormatRealValue(AnalogThresholdToDisplay(40.0, khz_device, ranges)), "0.0");
  EXPECT_EQ(FormatRealValue(ranges.RangeUpperKhz), "317.7");
  EXPECT_NEAR(AnalogThresholdFromDisplay(-6.0, khz_device), 40.0 * std::pow(10.0, -0.3), 1e-9);
  // Ordinary levels of the same device stay in kHz.
  EXPECT_EQ(ToDisplayLevel(40.0, khz_device), 40.0);
}

}  // namespace
}  // namespace tarvo::device
