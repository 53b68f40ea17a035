#include "config/device/records.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo::device {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> PseudoRandomImage(std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::array<std::uint8_t, N> image{};
  for (auto& byte : image) {
    byte = static_cast<std::uint8_t>(generator());
  }
  return image;
}

// Any byte pattern, NaN payloads and reserved gaps included, survives a trip
// through the record unchanged: a file loaded and saved again stays identical.
TEST(RecordImage, AnyPresetImageSurvivesDecodeAndEncode) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const auto image = PseudoRandomImage<kPresetRecordSize>(seed);
    EXPECT_EQ(PresetRecord::FromBytes(image).ToBytes(), image) << "seed " << seed;
  }
}

TEST(RecordImage, AnyDeviceImageSurvivesDecodeAndEncode) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const auto image = PseudoRandomImage<kDeviceRecordSize>(seed);
    EXPECT_EQ(DeviceRecord::FromBytes(image).ToBytes(), image) << "seed " << seed;
  }
}

TEST(RecordImage, ReservedBytesComeBackInTheirMembers) {
  PresetRecord preset;
  preset.Reserved4 = {1, 2, 3, 4};
  preset.Reserved172 = {0xAA, 0xBB, 0xCC, 0xDD};
  const auto preset_image = preset.ToBytes();
  EXPECT_EQ(preset_image[4], 1);
  EXPECT_EQ(preset_image[175], 0xDD);
  EXPECT_EQ(PresetRecord::FromBytes(preset_image), preset);

  DeviceRecord device;
  device.Reserved44 = {9, 8, 7, 6};
  device.Reserved216.fill(0x5A);
  device.Reserved216.back() = 0xA5;
  const auto device_image = device.ToBytes();
  EXPECT_EQ(device_image[44], 9);
  EXPECT_EQ(device_image[216], 0x5A);
  EXPECT_EQ(device_image[295], 0xA5);
  EXPECT_EQ(DeviceRecord::FromBytes(device_image), device);
}

TEST(RecordImage, ZeroFilledRecordsGiveZeroImages) {
  EXPECT_EQ(PresetRecord{}.ToBytes(), PresetImage{});
  EXPECT_EQ(DeviceRecord{}.ToBytes(), DeviceImage{});
}

// One field set through its table row lands at its documented offset, little
// endian; the rows state the offsets independently of the table.
struct LayoutRow {
  std::string label;
  bool preset;  // else device
  std::string field;
  std::size_t element;
  double value;
  std::size_t offset;
  std::vector<std::uint8_t> bytes;
};

std::ostream& operator<<(std::ostream& out, const LayoutRow& row) {
  return out << row.label;
}

class FieldLayout : public testing::TestWithParam<LayoutRow> {};

TEST_P(FieldLayout, LandsAtItsOffsetLittleEndian) {
  const LayoutRow& row = GetParam();
  std::vector<std::uint8_t> image;
  if (row.preset) {
    const PresetField* field = FindPresetField(row.field);
    ASSERT_NE(field, nullptr);
    PresetRecord record;
    field->SetDouble(record, row.value, row.element);
    const auto bytes = record.ToBytes();
    image.assign(bytes.begin(), bytes.end());
  } else {
    const DeviceField* field = FindDeviceField(row.field);
    ASSERT_NE(field, nullptr);
    DeviceRecord record;
    field->SetDouble(record, row.value, row.element);
    const auto bytes = record.ToBytes();
    image.assign(bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> expected(image.size(), 0);
  std::copy(row.bytes.begin(), row.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(row.offset));
  EXPECT_EQ(image, expected);
}

const std::vector<std::uint8_t> kOnePointZero = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
const std::vector<std::uint8_t> kMinusOneInt = {0xFF, 0xFF, 0xFF, 0xFF};

INSTANTIATE_TEST_SUITE_P(
    Records, FieldLayout,
    testing::Values(LayoutRow{"InputSource first", true, "InputSource", 0, 2, 0, {2, 0, 0, 0}},
                    LayoutRow{"InputLevel after reserved gap", true, "InputLevel", 0, 1.0, 8, kOnePointZero},
                    LayoutRow{"ScaMode", true, "ScaMode", 0, 0x01020304, 24, {4, 3, 2, 1}},
                    LayoutRow{"Sca2Gain", true, "Sca2Gain", 0, 1.0, 40, kOnePointZero},
                    LayoutRow{"DelayDigitalAnalog", true, "DelayDigitalAnalog", 0, 600, 52, {0x58, 2, 0, 0}},
                    LayoutRow{"PilotPhase", true, "PilotPhase", 0, 1.0, 80, kOnePointZero},
                    LayoutRow{"MaxModulationPower", true, "MaxModulationPower", 0, 1.0, 112, kOnePointZero},
                    LayoutRow{"TestToneFrequency", true, "TestToneFrequency", 0, 6, 128, {6, 0, 0, 0}},
                    LayoutRow{"HeadphoneLevel", true, "HeadphoneLevel", 0, 1.0, 144, kOnePointZero},
                    LayoutRow{"PresetNumber", true, "PresetNumber", 0, 8, 156, {8, 0, 0, 0}},
                    LayoutRow{"DigitalOnTime negative", true, "DigitalOnTime", 0, -1, 168, kMinusOneInt},
                    LayoutRow{"DigitalThreshold", true, "DigitalThreshold", 0, 1.0, 176, kOnePointZero},
                    LayoutRow{"AnalogOnTime", true, "AnalogOnTime", 0, 1, 188, {1, 0, 0, 0}},
                    LayoutRow{"AnalogThreshold last", true, "AnalogThreshold", 0, 1.0, 192, kOnePointZero},
                    LayoutRow{"FrontSpeed first", false, "FrontSpeed", 0, 3, 0, {3, 0, 0, 0}},
                    LayoutRow{"Dte3Response", false, "Dte3Response", 0, 2, 28, {2, 0, 0, 0}},
                    LayoutRow{"Language", false, "Language", 0, 1, 40, {1, 0, 0, 0}},
                    LayoutRow{"Sensitivity40k", false, "Sensitivity40k", 0, 1.0, 48, kOnePointZero},
                    LayoutRow{"first correction value", false, "CorrectionValues", 0, 1.0, 56, kOnePointZero},
                    LayoutRow{"last correction value", false, "CorrectionValues", 19, 1.0, 208,
                              kOnePointZero}));

// A record file shorter than the record fills only its start.
TEST(ApplyBytes, ShortDeviceImageReplacesOnlyItsLength) {
  DeviceRecord old_record;
  old_record.LevelUnit = 1;
  old_record.Sensitivity40k = 6.0;
  old_record.CorrectionValues.fill(0.5);
  old_record.Reserved216.fill(0x77);

  DeviceRecord source;
  source.FrontSpeed = 4;
  source.LevelUnit = 0;
  source.Sensitivity40k = -3.0;
  source.CorrectionValues.fill(2.0);
  const auto source_image = source.ToBytes();

  DeviceRecord record = old_record;
  EXPECT_EQ(record.ApplyBytes(std::span(source_image).first(100)), 100u);

  const auto merged = record.ToBytes();
  const auto old_image = old_record.ToBytes();
  for (std::size_t i = 0; i < merged.size(); ++i) {
    EXPECT_EQ(merged[i], i < 100 ? source_image[i] : old_image[i]) << "byte " << i;
  }
  EXPECT_EQ(record.FrontSpeed, 4);
  EXPECT_EQ(record.LevelUnit, 0);
  EXPECT_EQ(record.Sensitivity40k, -3.0);
  EXPECT_EQ(record.CorrectionValues[4], 2.0);  // bytes 88..95, inside the file
  EXPECT_EQ(record.CorrectionValues[6], 0.5);  // bytes 104..111, beyond it
  EXPECT_EQ(record.Reserved216, old_record.Reserved216);
}

TEST(ApplyBytes, EmptyImageChangesNothingAndLongImageIsCut) {
  PresetRecord record;
  record.InputLevel = 40.0;
  EXPECT_EQ(record.ApplyBytes({}), 0u);
  EXPECT_EQ(record.InputLevel, 40.0);

  PresetRecord source;
  source.AnalogThreshold = 12.5;
  const auto image = source.ToBytes();
  std::vector<std::uint8_t> longer(image.begin(), image.end());
  longer.resize(250, 0xEE);
  EXPECT_EQ(record.ApplyBytes(longer), kPresetRecordSize);
  EXPECT_EQ(record, source);
}

// Every name leads back to its own row, so no two rows share a name, and the
// rows' bytes lie inside the record without overlapping one another or the
// reserved bytes.
template <typename Fields, typename Find>
void ExpectNamesUniqueAndBytesDisjoint(const Fields& fields, const auto& reserved, std::size_t record_size,
                                       Find find) {
  std::vector<int> owner(record_size, -1);
  for (const auto& range : reserved) {
    for (std::size_t i = range.offset; i < range.offset + range.size; ++i) {
      owner[i] = -2;
    }
  }
  for (std::size_t row = 0; row < fields.size(); ++row) {
    EXPECT_EQ(find(fields[row].name), &fields[row]) << fields[row].name << " names another row too";
    const auto bytes = fields[row].Bytes();
    ASSERT_LE(bytes.offset + bytes.size, record_size) << fields[row].name;
    for (std::size_t i = bytes.offset; i < bytes.offset + bytes.size; ++i) {
      EXPECT_EQ(owner[i], -1) << fields[row].name << " overlaps at byte " << i;
      owner[i] = static_cast<int>(row);
    }
  }
}

TEST(FieldTable, NamesEveryFieldOnceAndFindsByName) {
  ExpectNamesUniqueAndBytesDisjoint(kPresetFields, kPresetReserved, kPresetRecordSize, FindPresetField);
  ExpectNamesUniqueAndBytesDisjoint(kDeviceFields, kDeviceReserved, kDeviceRecordSize, FindDeviceField);
  EXPECT_EQ(FindPresetField("Sensitivity40k"), nullptr);
  EXPECT_EQ(FindDeviceField("InputLevel"), nullptr);
  ASSERT_NE(FindDeviceField("CorrectionValues"), nullptr);
  EXPECT_EQ(FindDeviceField("CorrectionValues")->count, kCorrectionValueCount);
  static_assert(FindPresetField("AnalogThreshold")->offset == 192);
}

TEST(FieldTable, AccessConvertsBetweenIntegerAndReal) {
  PresetRecord record;
  const PresetField& source = *FindPresetField("InputSource");
  const PresetField& level = *FindPresetField("InputLevel");

  source.SetDouble(record, 2.9);
  EXPECT_EQ(record.InputSource, 2);
  source.SetDouble(record, -1.0);
  EXPECT_EQ(source.GetInt32(record), -1);
  source.SetDouble(record, 1e12);
  EXPECT_EQ(record.InputSource, 2147483647);

  level.SetInt32(record, -1);
  EXPECT_EQ(record.InputLevel, -1.0);
  record.InputLevel = 79.81;
  EXPECT_EQ(level.GetInt32(record), 79);
  EXPECT_EQ(level.GetDouble(record), 79.81);

  DeviceRecord device;
  const DeviceField& corrections = *FindDeviceField("CorrectionValues");
  corrections.SetDouble(device, 0.123456789, 19);
  corrections.SetDouble(device, 7.0, 20);  // beyond the list: ignored
  EXPECT_EQ(device.CorrectionValues[19], 0.123456789);
  EXPECT_EQ(corrections.GetDouble(device, 20), 0.0);
}

TEST(DeviceStatus, StartsUnreadAndForgetsOnlyInputReadings) {
  DeviceStatus status;
  EXPECT_EQ(status, (DeviceStatus{-1, -1, -1, -1}));
  status = {2, 3, 1, 1};
  status.ForgetInputReadings();
  EXPECT_EQ(status, (DeviceStatus{-1, -1, -1, 1}));
}

}  // namespace
}  // namespace tarvo::device
