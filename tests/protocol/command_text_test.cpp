/*
 * Checks the reading of command text: hexadecimal tokens between commas become message bytes, and
 * quoted text is first expanded into such tokens. Bad input ends in two ways. An invalid token
 * ends the list and keeps the bytes before it, whereas text that is too long or quoted characters
 * that cannot be converted refuse the whole message.
 */
#include "protocol/command_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::protocol {
namespace {

using Bytes = std::vector<uint8_t>;

// An empty optional means the text was refused; an empty byte list means it was accepted but holds
// no bytes.
struct ParseCase {
  const char* name;
  std::string text;
  std::optional<Bytes> message;
};

class ParseCommandTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandTextTest, Message) {
  EXPECT_EQ(ParseCommandText(GetParam().text), GetParam().message);
}

// Only the low byte of a value is kept: 1ff gives FF, and -1 does too. The length limit applies
// after expansion: 342 quoted letters are 344 characters as typed, but 342 * 3 = 1026 when
// expanded, which is over 1023.
INSTANTIATE_TEST_SUITE_P(
    Notation, ParseCommandTextTest,
    ::testing::Values(ParseCase{"plain", "17,01,0d", Bytes{0x17, 0x01, 0x0D}},
                      ParseCase{"trailing_comma_ends_the_list", "2d,04,4d,49,70,",
                                Bytes{0x2D, 0x04, 0x4D, 0x49, 0x70}},
                      ParseCase{"invalid_token_ends_the_list", "2d,zz,4d", Bytes{0x2D}},
                      ParseCase{"value_above_ff_keeps_low_byte", "1ff,02", Bytes{0xFF, 0x02}},
                      ParseCase{"empty_text", "", Bytes{}},
                      ParseCase{"quoted_between_tokens", "0a,\"AB\",0b", Bytes{0x0A, 0x41, 0x42, 0x0B}},
                      ParseCase{"quoted_first", "\"A\",0b", Bytes{0x41, 0x0B}},
                      ParseCase{"quoted_umlaut_as_windows_1252", "\"\xC3\xA4\"", Bytes{0xE4}},
                      ParseCase{"quoted_euro_sign", "\"\xE2\x82\xAC\"", Bytes{0x80}},
                      ParseCase{"blank_sign_and_prefix", " 0x1A, -1,+2,0X0f", Bytes{0x1A, 0xFF, 0x02, 0x0F}},
                      ParseCase{"upper_case_digits", "2D,4D", Bytes{0x2D, 0x4D}},
                      ParseCase{"digits_stop_at_other_character", "12ab;cd,03", Bytes{0xAB, 0x03}},
                      ParseCase{"prefix_without_digits_reads_zero", "0xg,05", Bytes{0x00, 0x05}},
                      ParseCase{"template_value_with_more_digits", "3b,04,ffffffff", Bytes{0x3B, 0x04, 0xFF}},
                      ParseCase{"first_token_invalid", ",01", Bytes{}},
                      ParseCase{"exactly_1023_characters", "01" + std::string(1021, ' '), Bytes{0x01}},
                      ParseCase{"over_1023_characters", "01" + std::string(1022, ' '), std::nullopt},
                      ParseCase{"quoted_expansion_counts_towards_the_limit",
                                "\"" + std::string(342, 'A') + "\"", std::nullopt},
                      ParseCase{"quoted_character_without_code", "\"\xE4\xB8\xAD\"", std::nullopt},
                      ParseCase{"broken_utf8_in_quotes", "\"\xC3\"", std::nullopt},
                      ParseCase{"overlong_utf8_in_quotes", "\"\xC0\xA2\"", std::nullopt}),
    tarvo::test_support::RowName());

TEST(ParseCommandTextTest, MessageLengthLimit) {
  // 255 tokens take 765 characters, well below the text limit, so the refusal of one more byte
  // comes from the message length.
  std::string text;
  for (int i = 0; i < 255; ++i) {
    text += "7f,";
  }
  const auto longest = ParseCommandText(text);
  ASSERT_TRUE(longest.has_value());
  EXPECT_EQ(longest->size(), 255u);
  EXPECT_FALSE(ParseCommandText(text + "01").has_value());
}

TEST(ExpandQuotedTextTest, CommaAfterEitherQuoteIsDropped) {
  // Each quoted character brings its own comma. Keeping the one after the closing quote would
  // leave an empty token, and that would end the list before 0b.
  EXPECT_EQ(ExpandQuotedText("0a,\"AB\",0b"), "0a,41,42,0b");
  EXPECT_EQ(ExpandQuotedText("\"A\""), "41,");
  EXPECT_EQ(ExpandQuotedText("no quotes"), "no quotes");
}

}  // namespace
}  // namespace tarvo::protocol
