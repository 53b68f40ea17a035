#include "common/text.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::common {
namespace {

struct NumberRow {
  const char* name;
  const char* text;
  LeadingBlanks blanks;
  int32_t value;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberRow> {};

TEST_P(LeadingNumberTest, Converts) {
  EXPECT_EQ(LeadingNumber(GetParam().text, GetParam().blanks), GetParam().value);
}

constexpr auto kAny = LeadingBlanks::kAny;
constexpr auto kSpaceOrTab = LeadingBlanks::kSpaceOrTab;

INSTANTIATE_TEST_SUITE_P(
    Rows, LeadingNumberTest,
    ::testing::Values(
        // The setup program's settings.
        NumberRow{"plain", "19200", kAny, 19200}, NumberRow{"empty speed entry", "", kAny, 0},
        NumberRow{"no digits", "fast", kAny, 0}, NumberRow{"trailing text", "9600 baud", kAny, 9600},
        NumberRow{"leading blanks", "  4800", kAny, 4800}, NumberRow{"sign", "-7", kAny, -7},
        NumberRow{"too large stops at the limit", "99999999999", kAny, 2147483647},
        NumberRow{"too small stops at the limit", "-99999999999", kAny, -2147483647 - 1},
        // The configuration program's profile and connection texts.
        NumberRow{"profile digit", "8", kSpaceOrTab, 8},
        NumberRow{"profile blanks sign and text", "  -12x", kSpaceOrTab, -12},
        NumberRow{"profile plus sign", "+7", kSpaceOrTab, 7}, NumberRow{"profile empty", "", kSpaceOrTab, 0},
        NumberRow{"profile text first", "x1", kSpaceOrTab, 0},
        NumberRow{"profile too large", "99999999999999", kSpaceOrTab, 2147483647},
        NumberRow{"profile too small", "-99999999999999", kSpaceOrTab, -2147483647 - 1},
        // Where the two rules part.
        NumberRow{"tab read by both", "\t42", kSpaceOrTab, 42},
        NumberRow{"form feed and line feed passed over", "\f\n42", kAny, 42},
        NumberRow{"form feed stops the profile reader", "\f42", kSpaceOrTab, 0},
        NumberRow{"carriage return stops the profile reader", "\r42", kSpaceOrTab, 0},
        // A sign is one character and comes right before the digits.
        NumberRow{"two signs", "+-5", kAny, 0}, NumberRow{"blank after the sign", "- 5", kAny, 0}),
    test_support::RowName());

}  // namespace
}  // namespace tarvo::common
