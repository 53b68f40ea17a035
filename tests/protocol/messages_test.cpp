#include "protocol/messages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/command_text.h"

namespace tarvo::protocol {
namespace {

struct TemplateCase {
  const char* name;
  std::string text;
  const char* expected;
};

TEST(MessagesTest, CommandTexts) {
  const std::vector<TemplateCase> cases = {
      {"read long", ReadParameterLong(0x70, 1), "2d,04,4d,49,70,01"},
      {"read long with sub", ReadParameterLongSub(0xD1, 5, 3), "2d,05,4d,49,d1,05,03"},
      {"read short", ReadParameterShort(0x04), "2d,03,4d,49,04"},
      {"write byte long", WriteByteLong(0x60, 1, 2), "2d,05,4d,49,60,01,02"},
      {"write byte short", WriteByteShort(0x03, 8), "2d,04,4d,49,03,08"},
      {"write float long, 1.0 lsb first", WriteFloatLong(0x30, 5, 1.0), "2d,08,4d,49,30,05,00,00,80,3f"},
      {"write float short", WriteFloatShort(0x10, -2.0), "2d,07,4d,49,10,00,00,00,c0"},
      {"write float with sub", WriteFloatSubLong(0x32, 1, 1, 0.5), "2d,09,4d,49,32,01,01,00,00,00,3f"},
      {"write u16 with sub, msb first", WriteU16SubLong(0xD0, 2, 1, 600), "2d,07,4d,49,d0,02,01,02,58"},
      {"memory read", MemoryRead(0x7F24), "2d,07,4d,49,02,00,00,7f,24"},
      {"dynamic first set", DynamicValuesFirstSet(), "2d,03,4d,49,20"},
      {"dynamic second set", DynamicValuesSecondSet(), "2d,03,4d,49,21"},
      {"request clock", RequestClock(), "17,01,0d"},
      {"request port mode", RequestPortMode(kPortFront), "17,02,3b,04"},
      {"request port speed", RequestPortSpeed(kPortDte1), "17,02,3c,01"},
      {"set port mode", SetPortMode(kPortDte3, 2), "3b,03,02"},
      {"set port speed, 9600 is code 8", SetPortSpeed(kPortFront, 8), "3c,04,08"},
      {"set clock", SetClock(2024, 3, 15, 14, 30, 5, 0x42), "0d,18,03,0f,0e,1e,05,0,42"},
      {"negative byte keeps its low byte", WriteByteLong(0x70, 1, -1), "2d,05,4d,49,70,01,ffffffff"},
      {"led assignment", SendAssignment(AssignmentGroup::kLeds, 3, 9, 1), "2d,06,4d,49,80,3,9,1"},
      {"input assignment", SendAssignment(AssignmentGroup::kInputs, 6, 11, 3), "2d,06,4d,49,82,6,b,3"},
      {"connection test request", ConnectionTestRequest(), "17,02,3b,00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, c.expected) << c.name;
    EXPECT_TRUE(ParseCommandText(c.text).has_value()) << c.name;
  }
}

TEST(MessagesTest, NegativeValueTravelsAsItsLowByte) {
  const auto message = ParseCommandText(WriteByteLong(0x70, 1, -1));
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->back(), 0xFF);
}

}  // namespace
}  // namespace tarvo::protocol
