// How the parameter pages turn record values into field texts and back,
// without a widget: levels in both units, the input level's floor, single
// precision of pilot and test tone levels, the analog threshold in dBu,
// integers, correction values and the list index mapping.
#include "config/pages/preset_fields.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tarvo::pages {
namespace {

// Level unit 0 means kHz and 1 means dBu. The sensitivity is the dBu level that corresponds to 40
// kHz, so dBu = 20 * log10(kHz / 40) + sensitivity; at sensitivity 0, 75 kHz gives 5.46.
device::DeviceRecord Device(int level_unit, double sensitivity = 0.0) {
  device::DeviceRecord device;
  device.LevelUnit = level_unit;
  device.Sensitivity40k = sensitivity;
  return device;
}

// Comparisons with NaN are false, so a plain "less than the floor" test would let it through; the
// rows below demand the floor for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 2 kHz would be 20 * log10(2 / 40) = -26.0 dBu and is raised to -18.0. A level of 0 has no
// logarithm and is shown as 0.0, not as the floor.
TEST(LevelTexts, InputLevelShowsInTheUnitWithItsFloor) {
  struct Row {
    const char* name;
    int level_unit;
    double khz;
    const char* shown;
  };
  const Row rows[] = {
      {"40 kHz is 0 dBu at sensitivity 0", 1, 40.0, "0.0"},
      {"75 kHz in dBu", 1, 75.0, "5.5"},
      {"0 kHz shows 0, not minus infinity", 1, 0.0, "0.0"},
      {"2 kHz lies below -18 dBu and shows the floor", 1, 2.0, "-18.0"},
      {"a level that is not a number shows the floor", 1, kNaN, "-18.0"},
      {"kHz are shown as kept", 0, 12.34, "12.3"},
      {"the floor holds in kHz too", 0, -40.0, "-18.0"},
  };
  for (const Row& row : rows) {
    // New for each row, so that no row depends on limits left by an earlier conversion.
    device::LevelRanges ranges;
    EXPECT_EQ(FormatInputLevel(row.khz, Device(row.level_unit), ranges), row.shown) << row.name;
  }
}

// Conversion back is 40 * 10^(dBu / 20) at sensitivity 0: 6 dBu gives 40 * 1.99526 = 79.81 kHz.
// The rounding comes before it, in the unit the user typed.
TEST(LevelTexts, TypedLevelsAreRoundedInTheShownUnitThenConverted) {
  struct Row {
    const char* name;
    int level_unit;
    const char* typed;
    // Decimals kept when the typed text is rounded: 12.34 stays with 2 and becomes 12.3 with 1.
    int decimals;
    double khz;
  };
  const Row rows[] = {
      {"6 dBu is about 79.81 kHz", 1, "6", 2, 79.8105},
      {"the floor -18 dBu is about 5.04 kHz", 1, "-18.0", 2, 5.0357},
      {"0 dBu is 40 kHz", 1, "0.0", 1, 40.0},
      {"two decimals of the input level are kept in kHz", 0, "12.34", 2, 12.34},
      {"other levels keep one decimal", 0, "12.34", 1, 12.3},
      {"a comma is a decimal point", 0, "12,36", 1, 12.4},
      {"an empty field is 0", 0, "", 1, 0.0},
  };
  for (const Row& row : rows) {
    // The expected values are written with four decimals, which the tolerance of half the last
    // place matches.
    EXPECT_NEAR(ReadLevel(row.typed, row.decimals, Device(row.level_unit)), row.khz, 5e-5) << row.name;
  }
}

TEST(LevelTexts, PilotAndTestToneLevelsAreFormattedInSinglePrecision) {
  device::LevelRanges ranges;
  // 0.45 is a little above 0.45 as a double but below it as a float.
  EXPECT_EQ(FormatSingleLevel(0.45, Device(0), ranges), "0.4");
  EXPECT_EQ(FormatTenths(0.45), "0.5");
  // 10 kHz is a quarter of 40 kHz: 20 * log10(0.25) = -12.04, shown as -12.0.
  EXPECT_EQ(FormatSingleLevel(10.0, Device(1), ranges), "-12.0");
  EXPECT_EQ(FormatSingleLevel(40.0, Device(1), ranges), "0.0");
  // No floor below -18 for these levels.
  EXPECT_EQ(FormatSingleLevel(2.0, Device(1), ranges), "-26.0");
}

// 4 kHz is a tenth of 40 kHz and so -20 dBu. Both units must give the same text, as this field
// ignores the level unit.
TEST(LevelTexts, AnalogThresholdIsAlwaysInDbu) {
  for (const int unit : {0, 1}) {
    const device::DeviceRecord device = Device(unit);
    EXPECT_EQ(FormatAnalogThreshold(4.0, device), "-20.0") << unit;
    EXPECT_NEAR(ReadAnalogThreshold("-20.0", device), 4.0, 1e-12) << unit;
    // Without the rounding, -20.04 dBu would come out as about 3.98 kHz, far outside this
    // tolerance.
    EXPECT_NEAR(ReadAnalogThreshold("-20,04", device), 4.0, 1e-12) << "rounded to one decimal first";
  }
  EXPECT_EQ(Device(0).LevelUnit, 0);
}

// In kHz the limits are converted from dBu and move with the sensitivity. At +6 dBu the range of
// -18 to +18 lies 24 below to 12 above the 40 kHz point, which gives 2.5 to 159.2 kHz.
TEST(UnitLabels, FollowTheUnitAndTheSensitivity) {
  struct Row {
    const char* name;
    LevelScale scale;
    int level_unit;
    double sensitivity;
    // The text still has its placeholders; `low` and `high` are what goes into %1 and %2. They
    // stay empty in dBu, where the limits are part of the text.
    const char* source;
    const char* low;
    const char* high;
  };
  const Row rows[] = {
      {"input in dBu", LevelScale::kFull, 1, 0.0, "dBu ( -18 bis +18 dBu )", "", ""},
      {"pilot in dBu", LevelScale::kPilot, 1, 0.0, "dBu ( -18 bis -6,1dBu )", "", ""},
      {"input in kHz", LevelScale::kFull, 0, 0.0, "kHz ( %1 bis %2 kHz )", "5.0", "317.7"},
      {"pilot in kHz", LevelScale::kPilot, 0, 0.0, "kHz ( %1 bis %2 kHz )", "5.0", "20.0"},
      {"input in kHz at +6 dBu", LevelScale::kFull, 0, 6.0, "kHz ( %1 bis %2 kHz )", "2.5", "159.2"},
  };
  for (const Row& row : rows) {
    const device::DeviceRecord device = Device(row.level_unit, row.sensitivity);
    device::LevelRanges ranges;
    // Called for the limits it leaves in `ranges`, not for its result; LevelUnitLabel() reads
    // them, so the order matters.
    device::ToDisplayLevel(0.0, device, ranges);
    const UnitLabel label = LevelUnitLabel(row.scale, device, ranges);
    // `source` is a C string, so its characters have to be compared, not the pointers.
    EXPECT_STREQ(label.source, row.source) << row.name;
    EXPECT_EQ(label.low, row.low) << row.name;
    EXPECT_EQ(label.high, row.high) << row.name;
  }
}

// Reading stops at the first character that is no digit, and text without a leading number counts
// as 0. Values beyond 32 bits stop at the nearest limit instead of wrapping around.
TEST(IntegerTexts, ReadAsDecimalIntegers) {
  struct Row {
    const char* text;
    int value;
  };
  const Row rows[] = {{"", 0},
                      {"999", 999},
                      {"12abc", 12},
                      {" 7", 7},
                      {"-5", -5},
                      {"x", 0},
                      {"99999999999", INT32_MAX},
                      {"-99999999999", INT32_MIN}};
  for (const Row& row : rows) {
    EXPECT_EQ(ReadInteger(row.text), row.value) << "'" << row.text << "'";
  }
  EXPECT_EQ(FormatInteger(-3), "-3");
}

// The display is shorter than what is kept: 0.1234567891234 would show nine decimals, but reading
// typed text keeps all thirteen. Commas are turned into points in a separate step before reading.
TEST(CorrectionValues, NineDecimalsShownAndReadBackUnrounded) {
  EXPECT_EQ(FormatCorrectionValue(0.001), "0.001000000");
  EXPECT_EQ(FormatCorrectionValue(-0.25), "-0.250000000");
  EXPECT_EQ(WithDecimalPoints("1,5"), "1.5");
  EXPECT_EQ(ReadCorrectionValue("1.5"), 1.5);
  EXPECT_EQ(ReadCorrectionValue("0.1234567891234"), 0.1234567891234);
  EXPECT_EQ(ReadCorrectionValue("abc"), 0.0);
}

// A list of 3 entries accepts 0 to 2; anything else becomes -1, which a Qt combo box takes as no
// selection.
TEST(ListEntries, IndicesOutsideTheListSelectNothing) {
  EXPECT_EQ(EntryOfIndex(2, 3), 2);
  EXPECT_EQ(EntryOfIndex(5, 3), -1);
  EXPECT_EQ(EntryOfIndex(-1, 3), -1);
  struct Row {
    int frequency;
    int entry;
  };
  // Frequencies 1 to 6 map to entries 0 to 5. INT32_MIN is included because subtracting 1 from it
  // before the range check would overflow.
  const Row rows[] = {{1, 0}, {3, 2}, {6, 5}, {0, -1}, {7, -1}, {-1, -1}, {INT32_MIN, -1}};
  for (const Row& row : rows) {
    EXPECT_EQ(EntryOfTestToneFrequency(row.frequency, 6), row.entry) << row.frequency;
  }
  EXPECT_EQ(TestToneFrequencyOfEntry(5), 6);
  // -1 + 1 = 0, and 0 maps back to -1 above, so an unset frequency survives being shown and
  // stored.
  EXPECT_EQ(TestToneFrequencyOfEntry(-1), 0) << "nothing selected keeps a frequency of 0";
}

// Three flags cover four modes: 3 follows from none of them being checked.
TEST(ListEntries, ScaModeTakesTheFirstCheckedButtonAndNoneCountsAsTheLast) {
  EXPECT_EQ(ScaModeOfButtons(true, false, false), 0);
  EXPECT_EQ(ScaModeOfButtons(false, true, false), 1);
  EXPECT_EQ(ScaModeOfButtons(false, false, true), 2);
  EXPECT_EQ(ScaModeOfButtons(false, false, false), 3);
}

}  // namespace
}  // namespace tarvo::pages
