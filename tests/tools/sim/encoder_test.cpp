#include "tools/sim/encoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "protocol/wire.h"
#include "sim_test_support.h"

namespace tarvo::sim {
namespace {

using test_support::Bytes;
using test_support::Unstuffed;
using test_support::WireFrame;
namespace msg = protocol;

// An encoder whose every value differs from its neighbours and whose time
// stands still unless a test moves it.
class EncoderTest : public ::testing::Test {
 protected:
  EncoderTest() : encoder_(MakeOptions(elapsed_ms_)) {}

  static EncoderOptions MakeOptions(const int64_t& elapsed_ms) {
    EncoderOptions options;
    EncoderState& s = options.state;
    auto& p = s.presets[2];  // preset 3
    p.InputSource = 2;
    p.InputLevel = 52.5;
    p.AesSensitivity = -12.0;
    p.ScaMode = 3;
    p.Sca1Gain = -1.5;
    p.Sca2Gain = 2.0;
    p.MpxGain = 0.5;
    p.AuxOutput = 9;
    p.PilotStatus = 2;
    p.PilotLevel = 6.75;
    p.PilotPhase = -4.0;
    p.DeviationLimiterOn = 1;
    p.MaxDeviation = 75.0;
    p.PowerLimiterOn = 0;
    p.MaxModulationPower = 3.0;
    p.OperatingMode = 3;
    p.Preemphasis = 2;
    p.TestMode = 4;
    p.TestToneFrequency = 6;
    p.TestToneLevel = 20.0;
    p.HeadphoneLevel = -60.0;
    p.ModMonitorSignalling = 1;
    p.DigitalOffTime = 300;
    p.DigitalOnTime = 1;
    p.DigitalThreshold = -40.0;
    p.AnalogOffTime = 255;
    p.AnalogOnTime = 600;
    p.AnalogThreshold = 2.5;
    s.device.Sensitivity40k = 6.0;
    s.device.LevelUnit = 1;
    s.device.Language = 1;
    s.device.ActivePreset = 4;
    s.device.FrontResponse = 2;
    s.device.Dte1Response = 0;
    s.device.Dte2Response = 1;
    s.device.Dte3Response = 2;
    s.device.FrontSpeed = 3;
    s.device.Dte1Speed = 5;
    s.device.Dte2Speed = 0;
    s.device.Dte3Speed = 4;
    s.status = {2, 3, 1, 1};  // InputInUse, DigitalChannels, AnalogChannels, AesFramePresent
    s.clock = {24, 12, 31, 23, 59, 0, 0, 0x22};
    options.elapsed = [&elapsed_ms] { return std::chrono::milliseconds(elapsed_ms); };
    return options;
  }

  // Sends `text` and answers the unstuffed reply frames.
  std::vector<Bytes> Exchange(std::string_view text, uint8_t sequence = 0x07) {
    std::vector<Bytes> frames;
    for (const auto& block : encoder_.HandleFrame(WireFrame(text, sequence))) {
      frames.push_back(Unstuffed(block));
    }
    return frames;
  }

  int64_t elapsed_ms_ = 0;
  Encoder encoder_;
};

// Every frame a well-behaved encoder sends: start, address 0, SQC, MFL that
// matches, a correct CRC, stop.
void ExpectWellFormed(const Bytes& frame, uint8_t sequence, const std::string& what) {
  ASSERT_GE(frame.size(), 8u) << what;
  EXPECT_EQ(frame.front(), 0xFE) << what;
  EXPECT_EQ(frame.back(), 0xFF) << what;
  EXPECT_EQ(frame[3], sequence) << what;
  EXPECT_EQ(frame[4], frame.size() - 8) << what;
  EXPECT_EQ(protocol::CheckFrameCrc(frame), 0) << what;
}

struct RequestCase {
  std::string name;
  std::string text;
  uint8_t element;
  size_t position;
  Bytes value;
};

// Every request of the message set: the acknowledgement comes first, then the
// answer with the value at the position the programs read it from.
TEST_F(EncoderTest, EveryRequestIsAcknowledgedAndAnsweredAtItsPosition) {
  const uint8_t kM = msg::element::kManufacturer;
  const std::vector<RequestCase> cases = {
      {"InputSource", msg::ReadParameterLong(0x70, 3), kM, 11, {0x02}},
      {"InputLevel 52.5", msg::ReadParameterLong(0x40, 3), kM, 11, {0x00, 0x00, 0x52, 0x42}},
      {"AesSensitivity -12", msg::ReadParameterLong(0x41, 3), kM, 11, {0x00, 0x00, 0x40, 0xC1}},
      {"ScaMode", msg::ReadParameterLong(0x71, 3), kM, 11, {0x03}},
      {"Sca1Gain with sub at 11",
       msg::ReadParameterLongSub(0x42, 3, 0),
       kM,
       11,
       {0x00, 0x00, 0xC0, 0xBF, 0x00}},
      {"Sca2Gain with sub at 11",
       msg::ReadParameterLongSub(0x42, 3, 1),
       kM,
       11,
       {0x00, 0x00, 0x00, 0x40, 0x01}},
      {"MpxGain", msg::ReadParameterLong(0x43, 3), kM, 11, {0x00, 0x00, 0x00, 0x3F}},
      {"AuxOutput", msg::ReadParameterLong(0x72, 3), kM, 11, {0x09}},
      {"PilotStatus", msg::ReadParameterLong(0x73, 3), kM, 11, {0x02}},
      {"PilotLevel 6.75", msg::ReadParameterLong(0x44, 3), kM, 11, {0x00, 0x00, 0xD8, 0x40}},
      {"PilotPhase -4", msg::ReadParameterLong(0x45, 3), kM, 11, {0x00, 0x00, 0x80, 0xC0}},
      {"DeviationLimiterOn", msg::ReadParameterLong(0x74, 3), kM, 11, {0x01}},
      {"MaxDeviation 75", msg::ReadParameterLong(0x46, 3), kM, 11, {0x00, 0x00, 0x96, 0x42}},
      {"PowerLimiterOn", msg::ReadParameterLong(0x75, 3), kM, 11, {0x00}},
      {"MaxModulationPower 3", msg::ReadParameterLong(0x47, 3), kM, 11, {0x00, 0x00, 0x40, 0x40}},
      {"OperatingMode", msg::ReadParameterLong(0xBA, 3), kM, 11, {0x03}},
      {"Preemphasis", msg::ReadParameterLong(0x78, 3), kM, 11, {0x02}},
      {"TestMode", msg::ReadParameterLong(0x76, 3), kM, 11, {0x04}},
      {"TestToneFrequency", msg::ReadParameterLong(0x77, 3), kM, 11, {0x06}},
      {"TestToneLevel 20", msg::ReadParameterLong(0x48, 3), kM, 11, {0x00, 0x00, 0xA0, 0x41}},
      {"HeadphoneLevel -60", msg::ReadParameterLong(0x49, 3), kM, 11, {0x00, 0x00, 0x70, 0xC2}},
      {"ModMonitorSignalling", msg::ReadParameterLong(0xD5, 3), kM, 11, {0x01}},
      {"DigitalOffTime 300 msb first at 12",
       msg::ReadParameterLongSub(0xD1, 3, 0),
       kM,
       11,
       {0x00, 0x01, 0x2C}},
      {"DigitalOnTime", msg::ReadParameterLongSub(0xD1, 3, 1), kM, 11, {0x01, 0x00, 0x01}},
      {"DigitalThreshold at 12",
       msg::ReadParameterLongSub(0xD3, 3, 0),
       kM,
       11,
       {0x00, 0x00, 0x00, 0x20, 0xC2}},
      {"AnalogOffTime", msg::ReadParameterLongSub(0xD1, 3, 2), kM, 11, {0x02, 0x00, 0xFF}},
      {"AnalogOnTime 600", msg::ReadParameterLongSub(0xD1, 3, 3), kM, 11, {0x03, 0x02, 0x58}},
      {"AnalogThreshold at 12",
       msg::ReadParameterLongSub(0xD3, 3, 1),
       kM,
       11,
       {0x01, 0x00, 0x00, 0x20, 0x40}},
      {"Sensitivity40k short form at 10", msg::ReadParameterShort(0x11), kM, 10, {0x00, 0x00, 0xC0, 0x40}},
      {"LevelUnit", msg::ReadParameterShort(0x13), kM, 10, {0x01}},
      {"Language", msg::ReadParameterShort(0x15), kM, 10, {0x01}},
      {"ActivePreset counted from 1", msg::ReadParameterShort(0x04), kM, 10, {0x05}},
      {"front port mode", msg::RequestPortMode(4), 0x3B, 6, {0x04, 0x02}},
      {"DTE1 port mode", msg::RequestPortMode(1), 0x3B, 6, {0x01, 0x00}},
      {"DTE2 port mode", msg::RequestPortMode(2), 0x3B, 6, {0x02, 0x01}},
      {"DTE3 port mode", msg::RequestPortMode(3), 0x3B, 6, {0x03, 0x02}},
      {"front port speed 9600 is code 8", msg::RequestPortSpeed(4), 0x3C, 6, {0x04, 0x08}},
      {"DTE1 port speed", msg::RequestPortSpeed(1), 0x3C, 6, {0x01, 0x0A}},
      {"DTE2 port speed", msg::RequestPortSpeed(2), 0x3C, 6, {0x02, 0x05}},
      {"DTE3 port speed", msg::RequestPortSpeed(3), 0x3C, 6, {0x03, 0x09}},
      {"connection test asks about port 0", msg::ConnectionTestRequest(), 0x3B, 6, {0x00, 0x02}},
      {"InputInUse", msg::MemoryRead(0x7F24), kM, 14, {0x00, 0x00, 0x00, 0x02}},
      {"DigitalChannels", msg::MemoryRead(0x7F40), kM, 17, {0x03}},
      {"AesFramePresent", msg::MemoryRead(0x7F44), kM, 17, {0x01}},
      {"AnalogChannels", msg::MemoryRead(0x7F3C), kM, 17, {0x01}},
      {"memory elsewhere reads 0", msg::MemoryRead(0x1234), kM, 10, {0x00, 0x00, 0x12, 0x34, 0, 0, 0, 0}},
      {"clock", msg::RequestClock(), 0x0D, 6, {0x18, 0x0C, 0x1F, 0x17, 0x3B, 0x00, 0x00, 0x22}},
  };
  uint8_t sequence = 0xF0;  // runs through the stuffed values FD, FE, FF
  for (const auto& c : cases) {
    ++sequence;
    const auto frames = Exchange(c.text, sequence);
    ASSERT_EQ(frames.size(), 2u) << c.name;
    const Bytes& ack = frames[0];
    ExpectWellFormed(ack, sequence, c.name + " ack");
    ASSERT_EQ(ack.size(), 11u) << c.name;
    EXPECT_EQ(Bytes(ack.begin() + 5, ack.begin() + 8), (Bytes{0x18, 0x00, sequence})) << c.name;
    const Bytes& answer = frames[1];
    ExpectWellFormed(answer, sequence, c.name + " answer");
    EXPECT_EQ(answer[5], c.element) << c.name;
    ASSERT_GE(answer.size(), c.position + c.value.size() + 3) << c.name;
    EXPECT_EQ(Bytes(answer.begin() + static_cast<long>(c.position),
                    answer.begin() + static_cast<long>(c.position + c.value.size())),
              c.value)
        << c.name;
    if (c.element == kM) {
      EXPECT_EQ(answer[6], answer.size() - 3 - 7) << c.name << ": MEL counts the bytes after it";
    }
  }
}

TEST_F(EncoderTest, DynamicValuesFollowElapsedTime) {
  for (const int64_t ms : {0, 1500, 4321}) {
    elapsed_ms_ = ms;
    const auto first = Exchange(msg::DynamicValuesFirstSet());
    const auto second = Exchange(msg::DynamicValuesSecondSet());
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    ASSERT_EQ(first[1].size(), 10u + 8 + 3) << "two floats from position 10";
    ASSERT_EQ(second[1].size(), 10u + 24 + 3) << "six floats from position 10";
    for (int i = 0; i < kReadingCount; ++i) {
      const Bytes& answer = i < 2 ? first[1] : second[1];
      const size_t position = 10 + 4 * static_cast<size_t>(i < 2 ? i : i - 2);
      const double decoded = protocol::DecodeFloat(std::span<const uint8_t, 4>(answer.data() + position, 4));
      EXPECT_EQ(decoded, static_cast<float>(DynamicReading(i, std::chrono::milliseconds(ms))))
          << "reading " << i + 1 << " at " << ms << " ms";
    }
  }
  elapsed_ms_ = 0;
  const double at_start = encoder_.Readings()[0];
  elapsed_ms_ = 1750;  // a quarter of the left channel's period
  EXPECT_GT(encoder_.Readings()[0] - at_start, 20.0) << "the level meter must visibly move";
}

TEST_F(EncoderTest, ClockRunsOnFromTheLastSetting) {
  ASSERT_EQ(Exchange(msg::SetClock(2031, 3, 24, 13, 5, 9, 0x23)).size(), 1u);
  elapsed_ms_ += 61'250;
  const auto frames = Exchange(msg::RequestClock());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(Bytes(frames[1].begin() + 6, frames[1].begin() + 14), (Bytes{31, 3, 24, 13, 6, 10, 25, 0x23}));
}

struct WriteCase {
  std::string name;
  std::string write;
  std::string read;
  size_t position;
  Bytes expected;
  double stored;  // what the record field holds afterwards
  const char* field;
};

// Writes change the state, and reading back gives what was written, floats
// as the nearest single-precision value.
TEST_F(EncoderTest, WritesAreReadBack) {
  const std::vector<WriteCase> cases = {
      {"byte long",
       msg::WriteByteLong(0x60, 5, 3),
       msg::ReadParameterLong(0x70, 5),
       11,
       {3},
       3,
       "InputSource"},
      {"float long 0.1",
       msg::WriteFloatLong(0x30, 5, 0.1),
       msg::ReadParameterLong(0x40, 5),
       11,
       {0xCD, 0xCC, 0xCC, 0x3D},
       static_cast<float>(0.1),
       "InputLevel"},
      {"float with sub 0x32/1",
       msg::WriteFloatSubLong(0x32, 5, 1, -5.5),
       msg::ReadParameterLongSub(0x42, 5, 1),
       11,
       {0x00, 0x00, 0xB0, 0xC0},
       -5.5,
       "Sca2Gain"},
      {"u16 with sub",
       msg::WriteU16SubLong(0xD0, 5, 3, 599),
       msg::ReadParameterLongSub(0xD1, 5, 3),
       12,
       {0x02, 0x57},
       599,
       "AnalogOnTime"},
      {"float with sub 0xD2/1",
       msg::WriteFloatSubLong(0xD2, 5, 1, 1.25),
       msg::ReadParameterLongSub(0xD3, 5, 1),
       12,
       {0x00, 0x00, 0xA0, 0x3F},
       1.25,
       "AnalogThreshold"},
      {"operating mode 0xAA",
       msg::WriteByteLong(0xAA, 5, 2),
       msg::ReadParameterLong(0xBA, 5),
       11,
       {2},
       2,
       "OperatingMode"},
      {"signalling 0xD4",
       msg::WriteByteLong(0xD4, 5, 0),
       msg::ReadParameterLong(0xD5, 5),
       11,
       {0},
       0,
       "ModMonitorSignalling"},
      {"zero test tone frequency is kept",
       msg::WriteByteLong(0x67, 5, 0),
       msg::ReadParameterLong(0x77, 5),
       11,
       {0},
       0,
       "TestToneFrequency"},
  };
  for (const auto& c : cases) {
    const auto written = Exchange(c.write);
    ASSERT_EQ(written.size(), 1u) << c.name << ": a write gets only the acknowledgement";
    EXPECT_EQ(written[0][6], ack::kOk) << c.name;
    const auto field = device::FindPresetField(c.field);
    ASSERT_NE(field, nullptr) << c.name;
    EXPECT_EQ(field->GetDouble(encoder_.State().presets[4]), c.stored) << c.name;
    EXPECT_NE(field->GetDouble(encoder_.State().presets[3]), c.stored) << c.name << ": only preset 5 changes";
    const auto read = Exchange(c.read);
    ASSERT_EQ(read.size(), 2u) << c.name;
    EXPECT_EQ(Bytes(read[1].begin() + static_cast<long>(c.position),
                    read[1].begin() + static_cast<long>(c.position + c.expected.size())),
              c.expected)
        << c.name;
  }
}

TEST_F(EncoderTest, DeviceWritesAreReadBack) {
  for (const auto& text : {msg::WriteFloatShort(0x10, -3.3), msg::WriteByteShort(0x12, 0),
                           msg::WriteByteShort(0x14, 0), msg::WriteByteShort(0x03, 8), msg::SetPortMode(4, 0),
                           msg::SetPortMode(2, 2), msg::SetPortSpeed(4, 10), msg::SetPortSpeed(3, 5)}) {
    const auto frames = Exchange(text);
    ASSERT_EQ(frames.size(), 1u) << text;
    EXPECT_EQ(frames[0][6], ack::kOk) << text;
  }
  const auto device = encoder_.State().device;
  EXPECT_EQ(device.Sensitivity40k, static_cast<float>(-3.3));
  EXPECT_EQ(device.LevelUnit, 0);
  EXPECT_EQ(device.Language, 0);
  EXPECT_EQ(device.ActivePreset, 7) << "preset 8 on the wire is index 7";
  EXPECT_EQ(device.FrontResponse, 0);
  EXPECT_EQ(device.Dte2Response, 2);
  EXPECT_EQ(device.FrontSpeed, 5) << "code 10 is 38400 baud, index 5";
  EXPECT_EQ(device.Dte3Speed, 0);
  EXPECT_EQ(Exchange(msg::ReadParameterShort(0x04))[1][10], 8);
  EXPECT_EQ(Exchange(msg::RequestPortSpeed(4))[1][7], 10);
}

TEST_F(EncoderTest, AssignmentsAreStored) {
  EXPECT_EQ(Exchange(msg::SendAssignment(msg::AssignmentGroup::kLeds, 3, 9, 1))[0][6], ack::kOk);
  EXPECT_EQ(Exchange(msg::SendAssignment(msg::AssignmentGroup::kInputs, 12, 11, 3))[0][6], ack::kOk);
  EXPECT_EQ(Exchange(msg::SendAssignment(msg::AssignmentGroup::kRelays, 13, 1, 1))[0][6], ack::kOutOfRange);
  const auto state = encoder_.State();
  EXPECT_EQ(state.assignments[0][2], (Assignment{9, 1}));
  EXPECT_EQ(state.assignments[2][11], (Assignment{11, 3}));
}

struct RejectCase {
  std::string name;
  Bytes wire;
  uint8_t code;
};

// A frame with a correct CRC around a message whose MFL is `mfl`.
Bytes WithMfl(uint8_t mfl, const Bytes& message) {
  Bytes frame = {0xFE, 0x00, 0x00, 0x07, mfl};
  frame.insert(frame.end(), message.begin(), message.end());
  const uint16_t crc = protocol::FrameCrc(std::span<const uint8_t>(frame).subspan(1));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(0xFF);
  return frame;
}

Bytes WithCrcBroken(Bytes wire) {
  wire[wire.size() - 2] ^= 0x01;
  return wire;
}

// Whatever is wrong with a frame, the encoder sends one negative
// acknowledgement, no answer, and changes nothing.
TEST_F(EncoderTest, MalformedFramesGetANegativeAcknowledgementAndChangeNothing) {
  const std::vector<RejectCase> cases = {
      {"CRC mismatch", WithCrcBroken(WireFrame(msg::WriteByteLong(0x60, 3, 0))), ack::kCrcError},
      {"MFL larger than the message", WithMfl(4, {0x17, 0x01, 0x0D}), ack::kFieldLength},
      {"MFL smaller than the message", WithMfl(2, {0x17, 0x01, 0x0D}), ack::kFieldLength},
      {"empty message", WireFrame(""), ack::kFieldLength},
      {"too short for a header", {0xFE, 0x00, 0x00, 0xFF}, ack::kFieldLength},
      {"escape followed by 05",
       {0xFE, 0x00, 0x00, 0x07, 0x01, 0xFD, 0x05, 0x00, 0x00, 0xFF},
       ack::kBadStuffing},
      {"start byte inside", {0xFE, 0x00, 0xFE, 0x07, 0xFF}, ack::kUnexpectedEnd},
      {"unknown element", WireFrame("0a,01"), ack::kUnknownMessage},
      {"MEL disagrees", WireFrame("2d,05,4d,49,60,03"), ack::kElementLength},
      {"another manufacturer", WireFrame("2d,04,4d,4a,70,03"), ack::kUnknownMessage},
      {"unknown parameter", WireFrame("2d,04,4d,49,7f,03"), ack::kUnknownMessage},
      {"preset 0", WireFrame(msg::WriteByteLong(0x60, 0, 0)), ack::kOutOfRange},
      {"preset 9", WireFrame(msg::ReadParameterLong(0x70, 9)), ack::kOutOfRange},
      {"sub 2 of 0x42", WireFrame(msg::ReadParameterLongSub(0x42, 3, 2)), ack::kOutOfRange},
      {"sub missing", WireFrame(msg::ReadParameterLong(0xD1, 3)), ack::kElementLength},
      {"sub where none belongs", WireFrame(msg::ReadParameterLongSub(0x70, 3, 0)), ack::kElementLength},
      {"float write one byte short", WireFrame("2d,07,4d,49,30,03,00,00,80"), ack::kElementLength},
      {"active preset 0", WireFrame(msg::WriteByteShort(0x03, 0)), ack::kOutOfRange},
      {"port 5", WireFrame(msg::SetPortMode(5, 1)), ack::kOutOfRange},
      {"speed code 4", WireFrame(msg::SetPortSpeed(4, 4)), ack::kOutOfRange},
      {"response mode 3", WireFrame(msg::SetPortMode(1, 3)), ack::kOutOfRange},
      {"port request for port 5", WireFrame(msg::RequestPortSpeed(5)), ack::kOutOfRange},
      {"request for an unknown element", WireFrame("17,01,3d"), ack::kUnknownMessage},
      {"13th month", WireFrame(msg::SetClock(2024, 13, 1, 0, 0, 0, 0)), ack::kOutOfRange},
      {"30 February", WireFrame(msg::SetClock(2024, 2, 30, 0, 0, 0, 0)), ack::kOutOfRange},
      {"clock one byte short", WireFrame("0d,18,03,0f,0e,1e,05,0"), ack::kElementLength},
      {"not a frame at all", {0x17, 0x01}, ack::kEndMissing},
  };
  const EncoderState before = encoder_.State();
  for (const auto& c : cases) {
    const auto blocks = encoder_.HandleFrame(c.wire);
    ASSERT_EQ(blocks.size(), 1u) << c.name;
    const Bytes ack = Unstuffed(blocks[0]);
    ASSERT_EQ(ack.size(), 11u) << c.name;
    EXPECT_EQ(ack[5], 0x18) << c.name;
    EXPECT_EQ(ack[6], c.code) << c.name;
    EXPECT_EQ(protocol::CheckAcknowledgement(blocks[0]), c.code) << c.name;
  }
  EXPECT_EQ(encoder_.State(), before);
}

TEST_F(EncoderTest, NoAckOptionSilencesAcknowledgementsOnly) {
  encoder_.SetAcknowledge(false);
  const auto read = Exchange(msg::ReadParameterLong(0x70, 3));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0][5], 0x2D);
  EXPECT_TRUE(Exchange(msg::WriteByteLong(0x60, 3, 1)).empty());
  EXPECT_TRUE(encoder_.HandleFrame(WithCrcBroken(WireFrame("17,01,0d"))).empty());
  EXPECT_EQ(encoder_.State().presets[2].InputSource, 1);
}

struct FaultCase {
  std::string name;
  std::string faults;
  std::string text;  // sent as the second command; the first is a clock request
  bool ack;
  uint8_t ack_element;
  uint8_t ack_code;
  bool ack_crc_ok;
  bool answer;
  uint8_t answer_element;
  bool answer_crc_ok;
  size_t garbage;
};

// Faults hit exactly the commands they name, and do exactly what they say.
TEST_F(EncoderTest, FaultsHitTheNamedCommand) {
  const std::string read = msg::ReadParameterLong(0x70, 3);
  const std::string write = msg::WriteByteLong(0x60, 3, 1);
  const std::vector<FaultCase> cases = {
      {"no fault", "no-ack@3", read, true, 0x18, 0, true, true, 0x2D, true, 0},
      {"no-ack", "no-ack@2", read, false, 0, 0, false, true, 0x2D, true, 0},
      {"no-answer", "no-answer@2", read, true, 0x18, 0, true, false, 0, false, 0},
      {"wrong-element default", "wrong-element@2", read, true, 0x18, 0, true, true, 0x2E, true, 0},
      {"wrong-element 3b", "wrong-element=0x3b@2", read, true, 0x18, 0, true, true, 0x3B, true, 0},
      {"wrong-element on a write hits the ack", "wrong-element@2", write, true, 0x19, 0, true, false, 0,
       false, 0},
      {"bad-crc hits the answer", "bad-crc@2", read, true, 0x18, 0, true, true, 0x2D, false, 0},
      {"bad-crc on a write hits the ack", "bad-crc@2", write, true, 0x18, 0, false, false, 0, false, 0},
      {"garbage", "garbage=5@2", read, true, 0x18, 0, true, true, 0x2D, true, 5},
      {"nak", "nak=5@2", read, true, 0x18, 5, true, false, 0, false, 0},
      {"range 2-3", "no-answer@2-3", read, true, 0x18, 0, true, false, 0, false, 0},
      {"from 2 on", "no-answer@2+", read, true, 0x18, 0, true, false, 0, false, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto rules = ParseFaults(c.faults, &error);
    ASSERT_TRUE(rules.has_value()) << c.name << ": " << error;
    EncoderOptions options;
    options.faults = FaultPlan(*rules);
    Encoder encoder(options);
    ASSERT_EQ(encoder.Respond(WireFrame("17,01,0d")).Blocks().size(), 2u)
        << c.name << ": command 1 is untouched";
    const Reply reply = encoder.Respond(WireFrame(c.text));
    EXPECT_EQ(reply.command, 2) << c.name;
    EXPECT_EQ(reply.garbage.size(), c.garbage) << c.name;
    EXPECT_EQ(std::count(reply.garbage.begin(), reply.garbage.end(), 0xFE), 0) << c.name;
    ASSERT_EQ(!reply.acknowledgement.empty(), c.ack) << c.name;
    if (c.ack) {
      const Bytes ack = Unstuffed(reply.acknowledgement);
      EXPECT_EQ(ack[5], c.ack_element) << c.name;
      EXPECT_EQ(ack[6], c.ack_code) << c.name;
      EXPECT_EQ(protocol::CheckFrameCrc(ack) == 0, c.ack_crc_ok) << c.name;
    }
    ASSERT_EQ(!reply.answer.empty(), c.answer) << c.name;
    if (c.answer) {
      const Bytes answer = Unstuffed(reply.answer);
      EXPECT_EQ(answer[5], c.answer_element) << c.name;
      EXPECT_EQ(protocol::CheckFrameCrc(answer) == 0, c.answer_crc_ok) << c.name;
    }
  }
}

TEST_F(EncoderTest, RefusedWriteChangesNothing) {
  encoder_.SetFaults(FaultPlan({{FaultKind::kNak, 5, 1, 1}}));
  const auto frames = Exchange(msg::WriteByteLong(0x60, 3, 0));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][6], 5);
  EXPECT_EQ(encoder_.State().presets[2].InputSource, 2);
  EXPECT_EQ(Exchange(msg::WriteByteLong(0x60, 3, 0))[0][6], ack::kOk);
  EXPECT_EQ(encoder_.State().presets[2].InputSource, 0);
  EXPECT_EQ(encoder_.CommandCount(), 2);
}

// The clock answer of the programs' examples, byte for byte: FE 00 00 SQC 09
// 0D 18 0C 1F 17 3B 00 00 22 CRC FF, preceded by a positive acknowledgement.
TEST_F(EncoderTest, ClockAnswerMatchesTheProgramsExample) {
  const auto blocks = encoder_.HandleFrame(WireFrame("17,01,0d", 0x07));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(protocol::CheckAcknowledgement(blocks[0]), 0);
  const Bytes message = {0x0D, 0x18, 0x0C, 0x1F, 0x17, 0x3B, 0x00, 0x00, 0x22};
  Bytes expected(message.size() + 8);
  ASSERT_TRUE(protocol::ComposeFrame(0, 0x07, message, expected).has_value());
  EXPECT_EQ(Unstuffed(blocks[1]), expected);
}

}  // namespace
}  // namespace tarvo::sim
