#include "config/device/wire_encoding.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/device/real_value.h"

namespace tarvo::device {
namespace {

struct FloatRow {
  std::string label;
  double value;
  std::array<std::uint8_t, 4> bytes;
  double read_back;
};

std::ostream& operator<<(std::ostream& out, const FloatRow& row) {
  return out << row.label;
}

class FloatEncoding : public testing::TestWithParam<FloatRow> {};

TEST_P(FloatEncoding, GoesOutLeastSignificantFirstAndComesBackWidened) {
  const FloatRow& row = GetParam();
  EXPECT_EQ(EncodeFloat(row.value), row.bytes);
  EXPECT_EQ(DecodeFloat(row.bytes), row.read_back);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Wire, FloatEncoding,
    testing::Values(FloatRow{"one", 1.0, {0x00, 0x00, 0x80, 0x3F}, 1.0},
                    FloatRow{"negative", -2.5, {0x00, 0x00, 0x20, 0xC0}, -2.5},
                    FloatRow{"zero", 0.0, {0, 0, 0, 0}, 0.0},
                    FloatRow{
                        "tenth rounds to nearest", 0.1, {0xCD, 0xCC, 0xCC, 0x3D}, static_cast<double>(0.1f)},
                    FloatRow{"level in kHz", 79.81, {0xB8, 0x9E, 0x9F, 0x42}, static_cast<double>(79.81f)},
                    FloatRow{"just above float range rounds down",
                             0x1.fffffefp127,
                             {0xFF, 0xFF, 0x7F, 0x7F},
                             static_cast<double>(std::numeric_limits<float>::max())},
                    FloatRow{"far beyond float range", -1e39, {0x00, 0x00, 0x80, 0xFF}, -kInfinity}));

TEST(FloatEncoding, TenthReadsBackAsItsSinglePrecisionValue) {
  const double read_back = DecodeFloat(EncodeFloat(0.1));
  EXPECT_EQ(FormatRealValue(read_back, 15), "0.100000001490116");
  EXPECT_NE(read_back, 0.1);
}

TEST(FloatEncoding, NanStaysNan) {
  EXPECT_TRUE(std::isnan(DecodeFloat(EncodeFloat(std::nan("")))));
}

struct IntegerRow {
  std::string label;
  std::int32_t value;
  std::vector<std::uint8_t> bytes;
  std::int32_t read_back;
};

std::ostream& operator<<(std::ostream& out, const IntegerRow& row) {
  return out << row.label;
}

class ByteEncoding : public testing::TestWithParam<IntegerRow> {};

TEST_P(ByteEncoding, SendsLowEightBitsAndReadsZeroExtended) {
  const IntegerRow& row = GetParam();
  EXPECT_EQ(EncodeByte(row.value), row.bytes[0]);
  EXPECT_EQ(DecodeByte(row.bytes[0]), row.read_back);
}

INSTANTIATE_TEST_SUITE_P(Wire, ByteEncoding,
                         testing::Values(IntegerRow{"small", 3, {0x03}, 3},
                                         IntegerRow{"top of byte", 255, {0xFF}, 255},
                                         IntegerRow{"above a byte is cut", 0x1FE, {0xFE}, 254},
                                         IntegerRow{"error value minus one", -1, {0xFF}, 255}));

class U16Encoding : public testing::TestWithParam<IntegerRow> {};

TEST_P(U16Encoding, SendsMostSignificantFirstAndReadsZeroExtended) {
  const IntegerRow& row = GetParam();
  const auto bytes = EncodeU16(row.value);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), row.bytes);
  EXPECT_EQ(DecodeU16(std::span<const std::uint8_t, 2>(row.bytes.data(), 2)), row.read_back);
}

INSTANTIATE_TEST_SUITE_P(Wire, U16Encoding,
                         testing::Values(IntegerRow{"six hundred seconds", 600, {0x02, 0x58}, 600},
                                         IntegerRow{"one second", 1, {0x00, 0x01}, 1},
                                         IntegerRow{
                                             "above sixteen bits is cut", 0x12345, {0x23, 0x45}, 0x2345},
                                         IntegerRow{"error value minus one", -1, {0xFF, 0xFF}, 65535}));

}  // namespace
}  // namespace tarvo::device
