// The pages' decisions that need no widget: the standard number check, the
// status texts and the clock page's offsets.
#include "config/pages/page_rules.h"

#include <gtest/gtest.h>

namespace tarvo::pages {
namespace {

// Blanks around the number, a leading plus, a bare leading point and an exponent with digits pass.
// A comma, a second point, trailing letters, hex and an exponent without digits do not. A minus
// passes before 12.5 but not before a zero value.
TEST(StandardNumber, AcceptsWholeDecimalNumbersAndRefusesAWrittenMinusZero) {
  struct Row {
    const char* text;
    bool accepted;
  };
  const Row rows[] = {
      {"0", true},      {"0.0", true},  {"6", true},     {" -12.5\t", true}, {".5", true},
      {"+3", true},     {"1e1", true},  {"00", true},    {"-0", false},      {"-0.0", false},
      {"", false},      {"-", false},   {".", false},    {"1,5", false},     {"1.2.3", false},
      {"12abc", false}, {"inf", false}, {"0x10", false}, {"1e", false},      {"-.0", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsStandardNumber(row.text), row.accepted) << "'" << row.text << "'";
  }
  // Only the first 31 characters count.
  EXPECT_TRUE(IsStandardNumber(std::string(31, '1') + "x"));
}

// Values outside the expected set still get a text: -1 means not read for the input, no channel
// for the pair, and a present frame for AES.
TEST(StatusTexts, EveryValueHasItsText) {
  EXPECT_STREQ(InputInUseText(-1), "Nicht ausgelesen...");
  EXPECT_STREQ(InputInUseText(0), "Aus");
  EXPECT_STREQ(InputInUseText(1), "Analog");
  EXPECT_STREQ(InputInUseText(2), "Digital");
  // The index is the channel value, with bit 0 for left and bit 1 for right, so 3 shows both. 4
  // sets neither bit and shows the same text as 0.
  const char* const pairs[] = {"- / -", "L / -", "- / R", "L / R", "- / -"};
  for (int channels = 0; channels <= 4; ++channels) {
    EXPECT_STREQ(ChannelPairText(channels), pairs[channels]) << channels;
  }
  EXPECT_STREQ(ChannelPairText(-1), "- / -");
  EXPECT_STREQ(AesFrameText(0), "AES/EBU Frame nicht vorhanden!");
  EXPECT_STREQ(AesFrameText(1), "AES/EBU Frame vorhanden!");
  EXPECT_STREQ(AesFrameText(-1), "AES/EBU Frame vorhanden!");
}

// Entries step by half hours around entry 24, which is zero. A code holds the number of half
// hours, with 0x20 set for a negative offset: entry 22 is two steps below, so -1:00 and 0x22;
// entry 27 is three above, so 1:30 and 3.
TEST(ClockOffsets, EntriesTextsAndCodesMatch) {
  struct Row {
    int entry;
    const char* text;
    int code;
  };
  const Row rows[] = {
      {0, "-12:00", 0x20 | 24}, {1, "-11:30", 0x20 | 23}, {2, "-11:00", 0x20 | 22}, {22, "-1:00", 0x22},
      {23, "-0:30", 0x21},      {24, "0:00", 0},          {25, "0:30", 1},          {27, "1:30", 3},
      {47, "11:30", 23},        {48, "12:00", 24},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(OffsetEntryText(row.entry), row.text) << row.entry;
    EXPECT_EQ(OffsetCodeOfEntry(row.entry), row.code) << row.entry;
    EXPECT_EQ(EntryOfOffsetCode(row.code), row.entry) << row.code;
  }
  // Every entry survives the round trip through its code.
  for (int entry = 0; entry < kOffsetEntryCount; ++entry) {
    EXPECT_EQ(EntryOfOffsetCode(OffsetCodeOfEntry(entry)), entry);
  }
}

// A code holds at most 24 half hours either way. 0x20 decodes to entry 24, whose own code is 0, so
// going from code to entry and back can change the code.
TEST(ClockOffsets, CodesOutsideTheListSelectNothingAndNoEntrySendsZero) {
  for (const int code : {25, 31, 0x20 | 25, 0x3F, 64, -1}) {
    EXPECT_EQ(EntryOfOffsetCode(code), std::nullopt) << code;
  }
  EXPECT_EQ(EntryOfOffsetCode(0x20), kZeroOffsetEntry) << "minus zero is zero";
  EXPECT_EQ(OffsetCodeOfEntry(-1), 0);
  EXPECT_EQ(OffsetCodeOfEntry(49), 0);
}

// The century turns at 70: 69 is 2069, 70 is 1970.
TEST(ClockOffsets, TwoDigitYears) {
  EXPECT_EQ(FullYear(99), 1999);
  EXPECT_EQ(FullYear(70), 1970);
  EXPECT_EQ(FullYear(69), 2069);
  EXPECT_EQ(FullYear(5), 2005);
  EXPECT_EQ(FullYear(0), 2000);
}

// A year that FullYear puts before 2000 shows as 2000: 70 is 1970 there but 2000 here.
TEST(ClockYears, AReadYearShowsWithinTheYearsTheClockCanHold) {
  struct Row {
    int two_digit_year;
    int shown;
  };
  const Row rows[] = {{0, 2000}, {5, 2005}, {69, 2069}, {70, 2000}, {99, 2000}};
  for (const Row& row : rows) {
    EXPECT_EQ(ShownClockYear(row.two_digit_year), row.shown) << row.two_digit_year;
  }
}

// Typed digits have no turn at 70, unlike FullYear: 99 gives 2099. One or two digits are added to
// 2000; four must already lie in 2000 to 2099.
TEST(ClockYears, TypedYearDigitsCountFrom2000OrAreAFullYear) {
  struct Row {
    const char* digits;
    std::optional<int> year;
  };
  const Row rows[] = {
      {"3", 2003},
      {"31", 2031},
      {"99", 2099},
      {"00", 2000},
      {"203", std::nullopt},
      {"2031", 2031},
      {"2000", 2000},
      {"2099", 2099},
      {"1999", std::nullopt},
      {"1931", std::nullopt},
      {"2100", std::nullopt},
      {"20310", std::nullopt},
      {"", std::nullopt},
      {"3a", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(YearOfTypedDigits(row.digits), row.year) << "'" << row.digits << "'";
  }
}

TEST(ClockYears, OnlyYearsTheClockCanHoldAreHandedOn) {
  struct Row {
    int year;
    std::optional<int> sent_year;
  };
  const Row rows[] = {{1931, std::nullopt}, {1999, std::nullopt}, {2000, 0},
                      {2031, 31},           {2099, 99},           {2100, std::nullopt}};
  for (const Row& row : rows) {
    const std::optional<device::ClockValues> sent = ClockValuesToSend(row.year, 3, 24, 13, 5, 9, 0x22);
    // Fatal, because after a mismatch the comparison below could read an empty sent_year.
    ASSERT_EQ(sent.has_value(), row.sent_year.has_value()) << row.year;
    if (sent) {
      // Comparing the whole struct also proves that the other six values pass through unchanged.
      EXPECT_EQ(*sent, (device::ClockValues{*row.sent_year, 3, 24, 13, 5, 9, 0x22})) << row.year;
    }
  }
}

}  // namespace
}  // namespace tarvo::pages
