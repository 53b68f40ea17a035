/*
 * Checks the translation of configuration words into line codes: ParityLetter gives a parity
 * letter and HandshakeFlow a pair of flow codes. Words are compared exactly, case included. A word
 * that is not recognised gives the same result as "none" instead of an error, so a caller cannot
 * tell a misspelt setting from a deliberate one.
 */
#include "comlink/line_words.h"

#include <gtest/gtest.h>

#include "comlink/result_codes.h"
#include "row_name.h"

namespace tarvo::comlink {
namespace {

// 'N' answers both "none" and whatever is not recognised, so "Even" with a capital silently means
// no parity.
TEST(ParityLetterTest, ExactWordsOnly) {
  EXPECT_EQ(ParityLetter("none"), 'N');
  EXPECT_EQ(ParityLetter("even"), 'E');
  EXPECT_EQ(ParityLetter("odd"), 'O');
  EXPECT_EQ(ParityLetter("Even"), 'N');
  EXPECT_EQ(ParityLetter("mark"), 'N');
  EXPECT_EQ(ParityLetter(""), 'N');
}

struct FlowRow {
  const char* name;
  const char* handshake;
  // Affects only the spelling "XON/XOFF"; "Xon/Xoff" and "RTS/CTS" give the same flow under both
  // values.
  XonXoffCapitals capitals;
  FlowPair flow;
};

class HandshakeFlowTest : public ::testing::TestWithParam<FlowRow> {};

TEST_P(HandshakeFlowTest, GivesTheLineCodes) {
  EXPECT_EQ(HandshakeFlow(GetParam().handshake, GetParam().capitals), GetParam().flow);
}

constexpr auto kAccepted = XonXoffCapitals::kAccepted;
constexpr auto kIgnored = XonXoffCapitals::kIgnored;
// The input side comes first and the output side second: RTS holds back what arrives, CTS what is
// sent.
constexpr FlowPair kRtsCts{LINE_RTS, LINE_CTS};
constexpr FlowPair kXonXoff{LINE_XONXOFF, LINE_XONXOFF};
constexpr FlowPair kNone{LINE_NONE, LINE_NONE};

INSTANTIATE_TEST_SUITE_P(Rows, HandshakeFlowTest,
                         ::testing::Values(
                             // The setup program's words.
                             FlowRow{"rts cts", "RTS/CTS", kAccepted, kRtsCts},
                             FlowRow{"xon xoff upper", "XON/XOFF", kAccepted, kXonXoff},
                             FlowRow{"xon xoff mixed", "Xon/Xoff", kAccepted, kXonXoff},
                             FlowRow{"rts cts lower case", "rts/cts", kAccepted, kNone},
                             FlowRow{"none", "none", kAccepted, kNone},
                             FlowRow{"xon xoff lower case", "xon/xoff", kAccepted, kNone},
                             // The configuration program's profile knows the mixed-case word only.
                             FlowRow{"profile rts cts", "RTS/CTS", kIgnored, kRtsCts},
                             FlowRow{"profile xon xoff", "Xon/Xoff", kIgnored, kXonXoff},
                             FlowRow{"profile xon xoff in capitals", "XON/XOFF", kIgnored, kNone},
                             FlowRow{"profile rts cts in lower case", "rts/cts", kIgnored, kNone},
                             FlowRow{"profile none", "none", kIgnored, kNone}),
                         tarvo::test_support::RowName());

}  // namespace
}  // namespace tarvo::comlink
