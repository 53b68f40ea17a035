#include "protocol/frame.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::protocol {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Span(std::span<const uint8_t> s) {
  return {s.begin(), s.end()};
}

TEST(FrameCrcTest, CheckValueOfTheStandard) {
  const std::string digits = "123456789";
  const Bytes bytes(digits.begin(), digits.end());
  EXPECT_EQ(FrameCrc(bytes), 0xD64E);
}

struct BuildCase {
  const char* name;
  const char* text;
  uint32_t counter;
  Bytes frame;
  Bytes wire;
};

class BuildFrameTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildFrameTest, FrameAndWireBytes) {
  const BuildCase& c = GetParam();
  ResetSequenceCounter(c.counter);
  FrameBuffer buffer;
  ASSERT_EQ(buffer.BuildFrame(c.text), 0);
  EXPECT_EQ(Span(buffer.Frame()), c.frame);
  EXPECT_EQ(Span(buffer.Wire()), c.wire);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BuildFrameTest,
    ::testing::Values(
        BuildCase{"clock_request",
                  "17,01,0d",
                  0x00,
                  {0xFE, 0x00, 0x00, 0x00, 0x03, 0x17, 0x01, 0x0D, 0xB1, 0x82, 0xFF},
                  {0xFE, 0x00, 0x00, 0x00, 0x03, 0x17, 0x01, 0x0D, 0xB1, 0x82, 0xFF}},
        BuildCase{"read_input_source",
                  "2d,04,4d,49,70,01",
                  0x01,
                  {0xFE, 0x00, 0x00, 0x01, 0x06, 0x2D, 0x04, 0x4D, 0x49, 0x70, 0x01, 0xC6, 0x23, 0xFF},
                  {0xFE, 0x00, 0x00, 0x01, 0x06, 0x2D, 0x04, 0x4D, 0x49, 0x70, 0x01, 0xC6, 0x23, 0xFF}},
        BuildCase{
            "stop_byte_in_message_is_stuffed",
            "2d,05,4d,49,60,01,ff",
            0x02,
            {0xFE, 0x00, 0x00, 0x02, 0x07, 0x2D, 0x05, 0x4D, 0x49, 0x60, 0x01, 0xFF, 0xF6, 0x21, 0xFF},
            {0xFE, 0x00, 0x00, 0x02, 0x07, 0x2D, 0x05, 0x4D, 0x49, 0x60, 0x01, 0xFD, 0x02, 0xF6, 0x21, 0xFF}},
        BuildCase{"escape_byte_as_sequence_counter",
                  "3c,04,08",
                  0xFD,
                  {0xFE, 0x00, 0x00, 0xFD, 0x03, 0x3C, 0x04, 0x08, 0x76, 0xC9, 0xFF},
                  {0xFE, 0x00, 0x00, 0xFD, 0x00, 0x03, 0x3C, 0x04, 0x08, 0x76, 0xC9, 0xFF}},
        BuildCase{"counter_wraps_after_255",
                  "17,01,0d",
                  0x100,
                  {0xFE, 0x00, 0x00, 0x00, 0x03, 0x17, 0x01, 0x0D, 0xB1, 0x82, 0xFF},
                  {0xFE, 0x00, 0x00, 0x00, 0x03, 0x17, 0x01, 0x0D, 0xB1, 0x82, 0xFF}}),
    tarvo::test_support::RowName());

TEST(BuildFrameTest, EmptyMessageGivesLengthZero) {
  ResetSequenceCounter(7);
  FrameBuffer buffer;
  ASSERT_EQ(buffer.BuildFrame(""), 0);
  const Bytes frame = Span(buffer.Frame());
  ASSERT_EQ(frame.size(), 8u);
  EXPECT_EQ(frame[3], 7);
  EXPECT_EQ(frame[4], 0);
  EXPECT_EQ(CheckFrameCrc(frame), 0);
}

TEST(BuildFrameTest, SequenceAndStuffedCrcBytesSurviveUnstuffing) {
  // Every counter value, including FD/FE/FF, and whatever CRC bytes result,
  // must come back unchanged after stuffing and unstuffing.
  FrameBuffer buffer;
  for (uint32_t counter = 0; counter < 256; ++counter) {
    ResetSequenceCounter(counter);
    ASSERT_EQ(buffer.BuildFrame("2d,05,4d,49,60,01,fe"), 0);
    const Bytes frame = Span(buffer.Frame());
    Bytes wire = Span(buffer.Wire());
    for (size_t i = 1; i + 1 < wire.size(); ++i) {
      ASSERT_LT(wire[i], 0xFE) << "unstuffed start or stop byte inside the frame, counter " << counter;
    }
    const auto length = UnstuffFrame(wire, wire.size());
    ASSERT_TRUE(length.has_value());
    wire.resize(*length);
    EXPECT_EQ(wire, frame) << "counter " << counter;
  }
}

TEST(BuildFrameTest, RefusedTextsBuildNothingAndKeepTheCounter) {
  const std::vector<std::string> refused = {
      std::string(1024, '1'),  // over 1023 characters
      [] {                     // 256 message bytes
        std::string text;
        for (int i = 0; i < 256; ++i) {
          text += "01,";
        }
        return text;
      }(),
      "\"\xE2\x82\xAC\xE4\xB8\xAD\"",  // a quoted character with no Windows-1252 code
  };
  for (const auto& text : refused) {
    ResetSequenceCounter(42);
    FrameBuffer buffer;
    EXPECT_EQ(buffer.BuildFrame(text), -1);
    EXPECT_TRUE(buffer.Frame().empty());
    EXPECT_EQ(TakeSequenceNumber(), 42) << "counter advanced for a refused text";
  }
}

TEST(BuildFrameTest, LongestMessageFitsTheBuffers) {
  std::string text;
  for (int i = 0; i < 255; ++i) {
    text += "ff,";  // every byte doubles when stuffed
  }
  FrameBuffer buffer;
  ASSERT_EQ(buffer.BuildFrame(text), 0);
  EXPECT_EQ(buffer.Frame().size(), 263u);
  // 255 message bytes and MFL 0xFF double; the CRC bytes may as well.
  EXPECT_GE(buffer.Wire().size(), 263u + 256u);
  EXPECT_LE(buffer.Wire().size(), 263u + 258u);
  Bytes wire = Span(buffer.Wire());
  wire.resize(*UnstuffFrame(wire, wire.size()));
  EXPECT_EQ(wire, Span(buffer.Frame()));
}

struct UnstuffCase {
  const char* name;
  Bytes input;
  std::optional<Bytes> output;
};

class UnstuffFrameTest : public ::testing::TestWithParam<UnstuffCase> {};

TEST_P(UnstuffFrameTest, Output) {
  const UnstuffCase& c = GetParam();
  Bytes buffer = c.input;
  const auto length = UnstuffFrame(buffer, buffer.size());
  if (!c.output) {
    EXPECT_FALSE(length.has_value());
    EXPECT_EQ(buffer, c.input) << "buffer touched although it is no frame";
    return;
  }
  ASSERT_TRUE(length.has_value());
  buffer.resize(*length);
  EXPECT_EQ(buffer, *c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnstuffFrameTest,
    ::testing::Values(
        UnstuffCase{"all_three_escapes",
                    {0xFE, 0xFD, 0x00, 0xFD, 0x01, 0xFD, 0x02, 0xFF},
                    Bytes{0xFE, 0xFD, 0xFE, 0xFF, 0xFF}},
        UnstuffCase{"unknown_escape_keeps_both", {0xFE, 0xFD, 0x05, 0xFF}, Bytes{0xFE, 0xFD, 0x05, 0xFF}},
        UnstuffCase{"escape_before_stop_is_kept", {0xFE, 0x01, 0xFD, 0xFF}, Bytes{0xFE, 0x01, 0xFD, 0xFF}},
        UnstuffCase{"stops_at_first_stop_byte", {0xFE, 0x01, 0xFF, 0x02, 0xFF}, Bytes{0xFE, 0x01, 0xFF}},
        UnstuffCase{"no_start_byte", {0x00, 0xFE, 0x01, 0xFF}, std::nullopt},
        UnstuffCase{"no_stop_byte", {0xFE, 0x01, 0x02}, std::nullopt},
        UnstuffCase{"empty", {}, std::nullopt}),
    tarvo::test_support::RowName());

TEST(UnstuffFrameTest, StopByteBeyondTheGivenLengthIsNotSeen) {
  Bytes buffer = {0xFE, 0x01, 0x02, 0xFF};
  EXPECT_FALSE(UnstuffFrame(buffer, 3).has_value());
}

Bytes Ack(uint8_t code, bool corrupt_crc = false) {
  Bytes frame(11);
  const Bytes message = {0x18, code, 0x07};  // code, then the SQC acknowledged
  const auto length = ComposeFrame(0, 7, message, frame);
  frame.resize(*length);
  if (corrupt_crc) {
    frame[frame.size() - 2] ^= 0x01;
  }
  Bytes wire(frame.size() * 2);
  wire.resize(*StuffFrame(frame, wire));
  return wire;
}

TEST(CheckAcknowledgementTest, Results) {
  struct Case {
    const char* name;
    Bytes received;
    int expected;
  };
  Bytes not_ack(12);
  const Bytes message = {0x2D, 0x00};
  not_ack.resize(*ComposeFrame(0, 0, message, not_ack));
  const std::vector<Case> cases = {
      {"positive acknowledgement", Ack(0x00), 0},    {"negative code is handed back", Ack(0x02), 2},
      {"code that needs stuffing", Ack(0xFF), 0xFF}, {"crc mismatch", Ack(0x00, true), -1},
      {"other element code", not_ack, -2},           {"not a frame", {0x18, 0x00, 0xFF}, -2},
      {"no stop byte", {0xFE, 0x00, 0x00}, -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckAcknowledgement(c.received), c.expected) << c.name;
  }
  const Bytes framed = Ack(0x00);
  EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 8),
            (Bytes{0xFE, 0x00, 0x00, 0x07, 0x03, 0x18, 0x00, 0x07}));
}

TEST(CheckElementTest, Results) {
  EXPECT_EQ(CheckElement(Ack(0), 0x18), 0);
  EXPECT_EQ(CheckElement(Ack(0), 0x3B), -2);
  EXPECT_EQ(CheckElement(Ack(0, true), 0x18), -1);
  EXPECT_EQ(CheckElement(Bytes{0x01, 0xFF}, 0x18), -2);
}

TEST(SequenceCounterTest, ConnectionTestVariantSkipsZero) {
  ResetSequenceCounter(254);
  EXPECT_EQ(TakeSequenceNumberSkippingZero(), 254);
  EXPECT_EQ(TakeSequenceNumberSkippingZero(), 255);
  EXPECT_EQ(TakeSequenceNumberSkippingZero(), 1);
  EXPECT_EQ(TakeSequenceNumber(), 2);
}

TEST(FrameBufferTest, ReceiveUnstuffsInPlace) {
  FrameBuffer buffer;
  const auto length = buffer.Receive(Ack(0xFE));
  ASSERT_TRUE(length.has_value());
  EXPECT_EQ(buffer.Wire()[6], 0xFE);
  EXPECT_EQ(CheckFrameCrc(buffer.Wire()), 0);
  EXPECT_FALSE(buffer.Receive(Bytes{0x00, 0x01}).has_value());
}

}  // namespace
}  // namespace tarvo::protocol
