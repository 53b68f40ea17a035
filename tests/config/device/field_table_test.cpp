// The field table: every unit text says the range that is checked, every row
// reaches its record field and its wire step, and the lines a refused send
// prints name the field, its value as shown and the range.
#include "config/device/field_table.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/device/level.h"
#include "support/sample_records.h"
#include "support/unit_text_range.h"

namespace tarvo::device {
namespace {

TEST(FieldTableRows, EveryUnitTextNamesTheRangeThatIsChecked) {
  for (const FieldRow& row : FieldTable()) {
    if (row.unit == nullptr) {
      continue;  // a level: its unit label follows the level unit
    }
    const auto named = test_support::RangeNamedIn(row.unit);
    ASSERT_TRUE(named.has_value()) << row.name << ": " << row.unit;
    EXPECT_DOUBLE_EQ(named->first, row.range.low) << row.name << ": " << row.unit;
    EXPECT_DOUBLE_EQ(named->second, row.range.high) << row.name << ": " << row.unit;
  }
}

TEST(FieldTableRows, EveryRowReachesItsFieldAndTheStepThatCarriesIt) {
  for (const FieldRow& row : FieldTable()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(FindFieldRow(row.name), &row) << "one row per field";
    if (row.record == FieldRecord::kPreset) {
      ASSERT_NE(PresetFieldOf(row), nullptr);
      EXPECT_EQ(PresetStepOf(row) != nullptr, row.on_page) << "the delays travel with no step of their own";
    } else {
      ASSERT_NE(DeviceFieldOf(row), nullptr);
      EXPECT_NE(DeviceStepOf(row), nullptr);
    }
  }
  EXPECT_EQ(FindFieldRow("InputSource"), nullptr) << "a list field has no number to range";
}

TEST(FieldsOutside, OneLinePerFieldWithItsValueAsShownAndItsRange) {
  struct Row {
    const char* name;
    FieldRecord record;
    void (*set)(PresetRecord&, DeviceRecord&);
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"a limit",
       FieldRecord::kPreset,
       [](PresetRecord& p, DeviceRecord&) { p.MaxDeviation = 775.0; },
       {"MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz"}},
      {"a time and a threshold in dBFS",
       FieldRecord::kPreset,
       [](PresetRecord& p, DeviceRecord&) {
         p.DigitalOnTime = 0;
         p.DigitalThreshold = -55.1;
       },
       {"DigitalOnTime 0 Sekunden liegt außerhalb 1 bis 600 Sekunden",
        "DigitalThreshold -55.1 dBFS liegt außerhalb -55 bis 0 dBFS"}},
      {"a level in kHz follows the sensitivity",
       FieldRecord::kPreset,
       [](PresetRecord& p, DeviceRecord&) { p.InputLevel = 400.0; },
       {"InputLevel 400.0 kHz liegt außerhalb 5 bis 317.7 kHz"}},
      {"the pilot in dBu",
       FieldRecord::kPreset,
       [](PresetRecord& p, DeviceRecord& d) {
         d.LevelUnit = 1;
         p.PilotLevel = FromDisplayLevel(-6.0, d);
       },
       {"PilotLevel -6.0 dBu liegt außerhalb -18 bis -6.1 dBu"}},
      {"the analog threshold in dBu whatever the level unit",
       FieldRecord::kPreset,
       [](PresetRecord& p, DeviceRecord& d) { p.AnalogThreshold = AnalogThresholdFromDisplay(-41.0, d); },
       {"AnalogThreshold -41.0 dBu liegt außerhalb -40 bis -6 dBu"}},
      {"the switch-over delays are never checked",
       FieldRecord::kPreset,
       [](PresetRecord& p, DeviceRecord&) { p.DelayAnalogDigital = 9999; },
       {}},
      {"the sensitivity, only for the device record",
       FieldRecord::kDevice,
       [](PresetRecord& p, DeviceRecord& d) {
         d.Sensitivity40k = 18.1;
         p.MaxDeviation = 775.0;
       },
       {"Sensitivity40k 18.1 dBu liegt außerhalb -18 bis 18 dBu"}},
  };
  for (const Row& row : rows) {
    DeviceRecord device;
    PresetRecord preset = test_support::InRangePreset(device);
    row.set(preset, device);
    std::vector<std::string> lines;
    for (const FieldOutside& outside : FieldsOutside(row.record, preset, device)) {
      lines.push_back(outside.line);
    }
    EXPECT_EQ(lines, row.lines) << row.name;
  }
}

TEST(FieldsOutside, WithoutTheDeviceSettingsTheLevelsAreLeftOut) {
  PresetRecord preset;  // every level, limit and time at 0
  std::vector<std::string> names;
  for (const FieldOutside& outside : FieldsOutside(FieldRecord::kPreset, preset, std::nullopt)) {
    names.emplace_back(outside.row->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"MaxDeviation", "DigitalOffTime", "DigitalOnTime",
                                             "AnalogOffTime", "AnalogOnTime"}));
  EXPECT_EQ(FieldsOutside(FieldRecord::kPreset, preset, DeviceRecord{}).size(), 9u)
      << "with them, the three levels and the analog threshold count too";
}

}  // namespace
}  // namespace tarvo::device
