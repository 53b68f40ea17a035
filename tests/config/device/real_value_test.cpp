#include "config/device/real_value.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvo::device {
namespace {

struct ReadRow {
  std::string label;
  std::string text;
  int decimals;
  double value;
};

std::ostream& operator<<(std::ostream& out, const ReadRow& row) {
  return out << row.label;
}

class ReadReal : public testing::TestWithParam<ReadRow> {};

TEST_P(ReadReal, ReadsAndRoundsAsShown) {
  const ReadRow& row = GetParam();
  EXPECT_EQ(ReadRealValue(row.text, row.decimals), row.value);
}

INSTANTIATE_TEST_SUITE_P(
    RealValue, ReadReal,
    testing::Values(ReadRow{"decimal comma", "12,5", 1, 12.5}, ReadRow{"decimal point", "12.5", 1, 12.5},
                    ReadRow{"leading blanks and minus", "  -3.25", 2, -3.25},
                    ReadRow{"plus sign", "+4,0", 1, 4.0}, ReadRow{"empty text", "", 1, 0.0},
                    ReadRow{"not a number", "abc", 1, 0.0}, ReadRow{"lone minus", "-", 1, 0.0},
                    ReadRow{"lone comma", ",", 1, 0.0}, ReadRow{"plus then minus", "+-1", 1, 0.0},
                    ReadRow{"unit after the number", "7,5 kHz", 1, 7.5},
                    ReadRow{"second comma ends the number", "1,2,3", 1, 1.2},
                    ReadRow{"rounded to one decimal", "0,35", 1, 0.3},
                    ReadRow{"rounded to two decimals", "79.8123", 2, 79.81},
                    ReadRow{"stored value below the half", "1.005", 2, 1.0},
                    ReadRow{"rounds up", "5.46", 1, 5.5}, ReadRow{"exponent", "1e2", 1, 100.0},
                    ReadRow{"nine decimals kept", "0,123456789", 9, 0.123456789},
                    ReadRow{"huge number is not a number", "1e999", 1, 0.0}));

TEST(ReadReal, TextBeyondTheFieldLengthIsIgnored) {
  const std::string digits(kMaxRealTextLength, '1');
  EXPECT_EQ(ReadRealValue(digits + "9"), ReadRealValue(digits));
}

TEST(ReadReal, ParseTellsNumberFromNothing) {
  EXPECT_FALSE(ParseRealValue("").has_value());
  EXPECT_FALSE(ParseRealValue(".").has_value());
  EXPECT_EQ(ParseRealValue("-0"), -0.0);
  EXPECT_EQ(ParseRealValue("0,0"), 0.0);
}

struct FormatRow {
  std::string label;
  double value;
  int decimals;
  std::string text;
};

std::ostream& operator<<(std::ostream& out, const FormatRow& row) {
  return out << row.label;
}

class FormatReal : public testing::TestWithParam<FormatRow> {};

TEST_P(FormatReal, ShowsFixedDecimalsWithAPoint) {
  const FormatRow& row = GetParam();
  EXPECT_EQ(FormatRealValue(row.value, row.decimals), row.text);
}

INSTANTIATE_TEST_SUITE_P(RealValue, FormatReal,
                         testing::Values(FormatRow{"default one decimal", 79.8123, 1, "79.8"},
                                         FormatRow{"zero", 0.0, 1, "0.0"},
                                         FormatRow{"small negative keeps its sign", -0.04, 1, "-0.0"},
                                         FormatRow{"two decimals", 5.0, 2, "5.00"},
                                         FormatRow{"nine decimals", 0.5, 9, "0.500000000"},
                                         FormatRow{"no decimals", 2.5, 0, "2"},
                                         FormatRow{"large value", 1e20, 1, "100000000000000000000.0"}));

TEST(FormatReal, DefaultIsOneDecimal) {
  EXPECT_EQ(FormatRealValue(317.72), "317.7");
}

}  // namespace
}  // namespace tarvo::device
