// The simulator's fault rules: which texts it takes and what they mean.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/sim/faults.h"

namespace tarvo::sim {
namespace {

struct FaultTextCase {
  std::string name;
  std::string text;
  std::vector<FaultRule> rules;
};

TEST(FaultSyntaxTest, ValidTexts) {
  const std::vector<FaultTextCase> cases = {
      {"one command", "no-ack@3", {{FaultKind::kNoAck, 0, 3, 3}}},
      {"every command", "bad-crc", {{FaultKind::kBadCrc, 0, 1, INT_MAX}}},
      {"range", "no-answer@5-7", {{FaultKind::kNoAnswer, 0, 5, 7}}},
      {"open range", "garbage@4+", {{FaultKind::kGarbage, kDefaultGarbageLength, 4, INT_MAX}}},
      {"nak with code", "nak=5@4", {{FaultKind::kNak, 5, 4, 4}}},
      {"nak default", "nak@1", {{FaultKind::kNak, kDefaultNakCode, 1, 1}}},
      {"hex element", "wrong-element=0x3b@9", {{FaultKind::kWrongElement, 0x3B, 9, 9}}},
      {"element + 1", "wrong-element@2", {{FaultKind::kWrongElement, kWrongElementPlusOne, 2, 2}}},
      {"split", "split", {{FaultKind::kSplit, kDefaultSplitPiece, 1, INT_MAX}}},
      {"close-after", "close-after=10", {{FaultKind::kCloseAfter, 10, 1, INT_MAX}}},
      {"list", "coalesce,no-ack@2", {{FaultKind::kCoalesce, 0, 1, INT_MAX}, {FaultKind::kNoAck, 0, 2, 2}}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto rules = ParseFaults(c.text, &error);
    ASSERT_TRUE(rules.has_value()) << c.name << ": " << error;
    EXPECT_EQ(*rules, c.rules) << c.name;
    for (const auto& rule : *rules) {
      EXPECT_EQ(ParseFaults(FormatFault(rule), nullptr).value_or(std::vector<FaultRule>{}),
                std::vector<FaultRule>{rule})
          << c.name << ": " << FormatFault(rule);
    }
  }
}

TEST(FaultSyntaxTest, RefusedTexts) {
  for (const char* text : {"", "no-ack@", "no-ack@0", "no-ack@5-3", "no-ack=2", "close-after",
                           "close-after=0", "close-after=3@2", "nak=300", "split=0", "garbage=x", "jam@1",
                           "no-ack@1,", "no-ack@-1", "garbage=5000"}) {
    std::string error;
    EXPECT_FALSE(ParseFaults(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace tarvo::sim
