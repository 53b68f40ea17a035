// A record from its source: an image is told apart by its size alone, and
// a comparison of two sourced records is that of their kind.
#include "config/compare/record_source.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/sample_records.h"

namespace tarvo::compare {
namespace {

TEST(SourcedRecordTest, TheImagesSizeAloneNamesTheRecord) {
  // A kind of nullopt means that an image of this size must be refused.
  struct Case {
    std::size_t size;
    std::optional<RecordKind> kind;
  };
  const std::vector<Case> cases{
      {0, std::nullopt},
      {device::kPresetRecordSize - 1, std::nullopt},
      {device::kPresetRecordSize, RecordKind::kPreset},
      {device::kPresetRecordSize + 1, std::nullopt},
      {device::kDeviceRecordSize, RecordKind::kDevice},
      // What a read that stops at the limit finds in a larger file.
      {kRecordReadLimit, std::nullopt},
  };
  for (const Case& c : cases) {
    // Every image is all zeros, so the kinds can differ through nothing but the length.
    const std::vector<std::uint8_t> image(c.size, 0);
    const auto record = SourcedRecord::FromImage(RecordSource::kFile, image);
    // A mismatch ends the test here, so c.kind is known to hold a value wherever it is
    // dereferenced below.
    ASSERT_EQ(record.has_value(), c.kind.has_value()) << c.size;
    if (record) {
      EXPECT_EQ(record->Kind(), *c.kind) << c.size;
      EXPECT_EQ(record->Source(), RecordSource::kFile);
    }
  }
}

TEST(SourcedRecordTest, APresetsImageReadsBackAsThePresetItWasMadeFrom) {
  device::PresetRecord preset = test_support::InRangePreset({}, 3);
  // A field changed after the helper has filled the preset must survive the way through the image
  // as well.
  preset.MaxDeviation = 70.0;
  const auto image = preset.ToBytes();
  const auto record = SourcedRecord::FromImage(RecordSource::kHistory, image);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Preset().ToBytes(), image);
}

TEST(SourcedRecordTest, ComparesTwoRecordsAsTheirKindIsCompared) {
  const device::DeviceRecord device;
  device::PresetRecord left = test_support::InRangePreset(device);
  device::PresetRecord right = left;
  // The offset is taken from left's own value, so exactly this field differs whatever the helper
  // put there.
  right.MaxDeviation = left.MaxDeviation + 5.0;
  const auto presets = CompareRecords(SourcedRecord(RecordSource::kDatabase, left),
                                      SourcedRecord(RecordSource::kLive, right), device);
  // The first check ties the result to the direct preset comparison; the second pins the count to
  // 1, so two results that both found nothing cannot pass.
  EXPECT_EQ(presets.ShownDifferences(), ComparePresets(left, right, device).ShownDifferences());
  EXPECT_EQ(presets.ShownDifferences(), 1U);

  device::DeviceRecord other = device;
  other.LevelUnit = 1;
  // The device is passed here too because CompareRecords takes it for either kind, although
  // CompareDevices itself needs just the two records.
  const auto devices = CompareRecords(SourcedRecord(RecordSource::kFile, device),
                                      SourcedRecord(RecordSource::kFile, other), device);
  EXPECT_EQ(devices.ShownDifferences(), CompareDevices(device, other).ShownDifferences());
  // Equal counts alone would also hold if neither comparison saw the changed LevelUnit; this rules
  // that out.
  EXPECT_FALSE(devices.Same());
}

}  // namespace
}  // namespace tarvo::compare
