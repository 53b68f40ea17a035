#include "controls/mask_rules.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::controls {
namespace {

struct TypedRow {
  std::string name;
  std::string allowed;
  bool filter_on;
  char32_t ch;
  bool passes;
};

class TypedCharacterTest : public ::testing::TestWithParam<TypedRow> {};

TEST_P(TypedCharacterTest, PassesOrIsDropped) {
  const TypedRow& row = GetParam();
  EXPECT_EQ(IsTypedCharacterAllowed(row.allowed, row.filter_on, row.ch), row.passes);
}

const std::string kDigits = "0123456789";

INSTANTIATE_TEST_SUITE_P(
    Rules, TypedCharacterTest,
    ::testing::Values(TypedRow{"digit in the set", kDigits, true, U'7', true},
                      TypedRow{"letter not in the set", kDigits, true, U'a', false},
                      TypedRow{"dot only where listed", kDigits, true, U'.', false},
                      TypedRow{"dot of the address field", kDigits + ".", true, U'.', true},
                      TypedRow{"backspace always", kDigits, true, 0x08, true},
                      TypedRow{"ctrl b always", kDigits, true, 0x02, true},
                      TypedRow{"paste always", kDigits, true, 0x16, true},
                      TypedRow{"cut always", kDigits, true, 0x18, true},
                      TypedRow{"copy dropped", kDigits, true, 0x03, false},
                      TypedRow{"undo dropped", kDigits, true, 0x1A, false},
                      TypedRow{"select all dropped", kDigits, true, 0x01, false},
                      TypedRow{"copy kept when listed", kDigits + "\x03", true, 0x03, true},
                      TypedRow{"blank not in the set", kDigits, true, U' ', false},
                      TypedRow{"nul never matches the set", kDigits, true, 0, false},
                      TypedRow{"umlaut in the set", "0123\xC3\xA4", true, U'\u00E4', true},
                      TypedRow{"umlaut is not its lead byte", "\xC3", true, U'\u00E4', false},
                      TypedRow{"other umlaut with the same lead byte", "\xC3\xA4", true, U'\u00F6', false},
                      TypedRow{"letter without a filter", "", false, U'a', true},
                      TypedRow{"copy without a filter", "", false, 0x03, true}),
    tarvo::test_support::RowName());

struct NumberRow {
  std::string name;
  std::string text;
  double value;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberRow> {};

TEST_P(LeadingNumberTest, ReadsLikeStrtod) {
  const NumberRow& row = GetParam();
  EXPECT_DOUBLE_EQ(LeadingNumber(row.text), row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingNumberTest,
    ::testing::Values(NumberRow{"empty is zero", "", 0.0}, NumberRow{"no number is zero", "abc", 0.0},
                      NumberRow{"whole number", "6553", 6553.0},
                      NumberRow{"number then letters", "123abc", 123.0},
                      NumberRow{"leading blanks", "  42", 42.0}, NumberRow{"plus sign", "+5", 5.0},
                      NumberRow{"minus sign", "-1", -1.0}, NumberRow{"decimal point", "12.75", 12.75},
                      // The field's own convention reads "," elsewhere; the range
                      // test stops at it.
                      NumberRow{"comma ends the number", "12,75", 12.0},
                      NumberRow{"exponent", "7e4", 70000.0}, NumberRow{"lone exponent mark", "7e", 7.0},
                      NumberRow{"hexadecimal", "0x10", 16.0},
                      NumberRow{"dotted address", "192.168.0.1", 192.168}),
    tarvo::test_support::RowName());

TEST(LeadingNumberTest, OverflowAndNotANumber) {
  EXPECT_EQ(LeadingNumber("1e999"), HUGE_VAL);
  EXPECT_EQ(LeadingNumber("-1e999"), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(LeadingNumber("nan")));
}

struct RangeRow {
  std::string name;
  std::string text;
  bool in_range;
};

class IntegerRangeTest : public ::testing::TestWithParam<RangeRow> {};

TEST_P(IntegerRangeTest, PortRange) {
  const RangeRow& row = GetParam();
  EXPECT_EQ(InIntegerRange(row.text, 0, 65535), row.in_range) << '"' << row.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerRangeTest,
    ::testing::Values(RangeRow{"empty counts as zero", "", true}, RangeRow{"lower bound", "0", true},
                      RangeRow{"upper bound", "65535", true}, RangeRow{"above", "65536", false},
                      RangeRow{"far above", "70000", false}, RangeRow{"below", "-1", false},
                      RangeRow{"fraction inside", "65534.5", true},
                      RangeRow{"fraction just above", "65535.5", false},
                      RangeRow{"letters count as zero", "abc", true},
                      RangeRow{"not a number is outside", "nan", false},
                      RangeRow{"overflow is outside", "1e999", false}),
    tarvo::test_support::RowName());

}  // namespace
}  // namespace tarvo::controls
