/*
 * Two text helpers are checked with tables of rows: one reads a number from the start of a text,
 * the other turns arbitrary bytes into UTF-8 for display. Each table feeds one parameterized test,
 * which gets its row through GetParam(). The number rows run under two rules for which blanks may
 * come before the number, and rows near the end of that table show where the rules part. The
 * display test also feeds its result back in, so the conversion has to leave its own output alone.
 */
#include "common/text.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::common {
namespace {

struct NumberRow {
  const char* name;
  const char* text;
  // Under kAny a form feed, line feed or other blank is passed over; under kSpaceOrTab such a
  // character ends the reading and the result is 0.
  LeadingBlanks blanks;
  // 0 also stands for "no number found", and a number outside the int32_t range is held at the
  // nearer limit.
  int32_t value;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberRow> {};

TEST_P(LeadingNumberTest, Converts) {
  EXPECT_EQ(LeadingNumber(GetParam().text, GetParam().blanks), GetParam().value);
}

constexpr auto kAny = LeadingBlanks::kAny;
constexpr auto kSpaceOrTab = LeadingBlanks::kSpaceOrTab;

// The lower limit is spelled -2147483647 - 1 because C++ has no negative literals and 2147483648
// alone does not fit a 32-bit int.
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

struct ShownRow {
  const char* name;
  std::string bytes;
  std::string shown;
};

class ShownNameTest : public ::testing::TestWithParam<ShownRow> {};

TEST_P(ShownNameTest, IsUtf8AndStaysAsShown) {
  const std::string shown = ShownName(GetParam().bytes);
  EXPECT_EQ(shown, GetParam().shown);
  // "Lat\xe4in1" turns into C3 A4 for the umlaut. Read a second time, those two bytes are valid
  // UTF-8 and stay, where a blind Latin-1 conversion would double them into four.
  EXPECT_EQ(ShownName(shown), shown) << "shown twice must read the same";
}

// Literals are split after some escapes because \x takes every hex digit that follows: "\x9c"
// joined to "b" would be read as \x9cb. Bytes that form no valid UTF-8 are converted one by one.
// In F4 90 80 80, F4 becomes C3 B4, 90 has no character and becomes the replacement character EF
// BF BD, and each 80 becomes the euro sign E2 82 AC.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShownNameTest,
    ::testing::Values(ShownRow{"plain", "Hochberg", "Hochberg"}, ShownRow{"empty", "", ""},
                      ShownRow{"utf8 kept",
                               "\xc3\x9c"
                               "berlingen \xe2\x82\xac \xf0\x9f\x93\xbb",
                               "\xc3\x9c"
                               "berlingen \xe2\x82\xac \xf0\x9f\x93\xbb"},
                      ShownRow{"control characters kept for each format to escape", "a\nb\x1b", "a\nb\x1b"},
                      // What a Windows PC or an old Samba share writes.
                      ShownRow{"latin1 umlaut", "Lat\xe4in1", "Lat\xc3\xa4in1"},
                      ShownRow{"latin1 at the end",
                               "Stra\xdf"
                               "e S\xfc"
                               "d\xfc",
                               "Stra\xc3\x9f"
                               "e S\xc3\xbc"
                               "d\xc3\xbc"},
                      ShownRow{"windows euro and dash", "\x80 \x96", "\xe2\x82\xac \xe2\x80\x93"},
                      ShownRow{"byte the code page leaves out",
                               "a\x81"
                               "b",
                               "a\xef\xbf\xbd"
                               "b"},
                      ShownRow{"latin1 beside utf8", "\xc3\xbc/\xfc", "\xc3\xbc/\xc3\xbc"},
                      // Not UTF-8 though it looks like it: each byte read on its own.
                      ShownRow{"overlong slash", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
                      ShownRow{"surrogate half", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
                      ShownRow{"beyond unicode", "\xf4\x90\x80\x80",
                               "\xc3\xb4\xef\xbf\xbd\xe2\x82\xac\xe2\x82\xac"},
                      ShownRow{"cut short at the end", "ab\xe2\x82", "ab\xc3\xa2\xe2\x80\x9a"},
                      ShownRow{"lone continuation byte", "\xa9 2024", "\xc2\xa9 2024"}),
    test_support::RowName());

}  // namespace
}  // namespace tarvo::common
