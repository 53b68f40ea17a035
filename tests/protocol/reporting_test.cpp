#include "protocol/reporting.h"

#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(PortLogLineTest, Formats) {
  const std::vector<uint8_t> frame = {0xFE, 0x00, 0x0a, 0xFF};
  EXPECT_EQ(FormatPortLogLine(1, frame), "-> FE 00 0A FF ");
  EXPECT_EQ(FormatPortLogLine(2, frame), "<- FE 00 0A FF ");
  EXPECT_EQ(FormatPortLogLine(7, frame), "FE 00 0A FF ");
  EXPECT_EQ(FormatPortLogLine(2, {}), "<- ");
}

TEST(PortLogLineTest, LongFramesAreNotCut) {
  const std::vector<uint8_t> frame(1000, 0xAB);
  EXPECT_EQ(FormatPortLogLine(1, frame).size(), 3u + 3000u);
}

}  // namespace
}  // namespace tarvo
