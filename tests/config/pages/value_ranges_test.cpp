// The ranges printed beside the pages' numeric fields and the values of a
// record that lie outside them: every field at both ends and just past them,
// the levels in both units and at another sensitivity, and the lines that
// name them.
#include "config/pages/value_ranges.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/device/level.h"
#include "support/sample_records.h"

namespace tarvo::pages {
namespace {

using device::DeviceRecord;
using device::PresetRecord;

using test_support::InRangePreset;

// Reduces the result to field ids in the order FieldsOutOfRange reports them, so an EXPECT_EQ on
// the returned list checks the order as well as which fields are in it. An empty list means that
// everything of that record is in range.
std::vector<std::string> NamesOutside(RangedRecord record, const PresetRecord& preset,
                                      const DeviceRecord& device) {
  std::vector<std::string> names;
  for (const OutOfRange& entry : FieldsOutOfRange(record, preset, device)) {
    // Copied into std::string so that the lists compare by their characters and not by the address
    // of a literal.
    names.emplace_back(entry.field->field);
  }
  return names;
}

// Each field at both ends of its range is inside; one step past either end
// makes it, and only it, the field outside.
TEST(FieldsOutOfRange, EveryFieldAtBothEndsAndJustPastThem) {
  // One field under one unit and sensitivity. A field has several rows where its printed range
  // depends on these two.
  struct Row {
    const char* field;
    int level_unit;
    double sensitivity;
    // Both ends are given as the page shows them, in the row's unit, and not as the record stores
    // them.
    double low;
    double high;
    // The smallest change that shows: 0.1 for fields with one decimal, 1.0 for whole seconds. With
    // 0.1 a time of 600.1 would be cut back to 600 by the cast in its setter and count as inside.
    double step;
    // Takes the value as shown and stores it in the record's own form. The level setters need the
    // device for this, since its unit and sensitivity decide the conversion. A plain function
    // pointer is enough because the lambdas capture nothing.
    void (*set)(PresetRecord&, DeviceRecord&, double shown);
  };
  // The level ends follow from 40 kHz standing for the sensitivity in dBu. At sensitivity 0, +18
  // dBu is 40 * 10^(18/20) = 317.7 kHz and -18 dBu is 5.04, shown as 5.0. At -3 the same ends lie
  // 3 dB higher in kHz: 40 * 10^(21/20) = 448.8 and 40 * 10^(-15/20) = 7.1.
  const Row rows[] = {
      {"inputLevel", 0, 0.0, 5.0, 317.7, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) { p.InputLevel = device::FromDisplayLevel(v, d); }},
      {"inputLevel", 1, 0.0, -18.0, 18.0, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) { p.InputLevel = device::FromDisplayLevel(v, d); }},
      {"inputLevel", 0, -3.0, 7.1, 448.8, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) { p.InputLevel = device::FromDisplayLevel(v, d); }},
      {"aesSensitivity", 0, 0.0, -20.0, 0.0, 0.1,
       [](PresetRecord& p, DeviceRecord&, double v) { p.AesSensitivity = v; }},
      {"sca1Gain", 0, 0.0, -6.0, 6.0, 0.1, [](PresetRecord& p, DeviceRecord&, double v) { p.Sca1Gain = v; }},
      {"sca2Gain", 0, 0.0, -6.0, 6.0, 0.1, [](PresetRecord& p, DeviceRecord&, double v) { p.Sca2Gain = v; }},
      {"mpxGain", 0, 0.0, -6.0, 6.0, 0.1, [](PresetRecord& p, DeviceRecord&, double v) { p.MpxGain = v; }},
      {"pilotLevel", 0, 0.0, 5.0, 20.0, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) { p.PilotLevel = device::FromDisplayLevel(v, d); }},
      {"pilotLevel", 1, 0.0, -18.0, -6.1, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) { p.PilotLevel = device::FromDisplayLevel(v, d); }},
      {"pilotPhase", 0, 0.0, -5.0, 5.0, 0.1,
       [](PresetRecord& p, DeviceRecord&, double v) { p.PilotPhase = v; }},
      {"headphone", 0, 0.0, -60.0, 0.0, 0.1,
       [](PresetRecord& p, DeviceRecord&, double v) { p.HeadphoneLevel = v; }},
      {"maxDeviation", 0, 0.0, 20.0, 100.0, 0.1,
       [](PresetRecord& p, DeviceRecord&, double v) { p.MaxDeviation = v; }},
      {"maxModulationPower", 0, 0.0, -6.0, 6.0, 0.1,
       [](PresetRecord& p, DeviceRecord&, double v) { p.MaxModulationPower = v; }},
      {"digitalOffTime", 0, 0.0, 1.0, 600.0, 1.0,
       [](PresetRecord& p, DeviceRecord&, double v) { p.DigitalOffTime = static_cast<int>(v); }},
      {"digitalOnTime", 0, 0.0, 1.0, 600.0, 1.0,
       [](PresetRecord& p, DeviceRecord&, double v) { p.DigitalOnTime = static_cast<int>(v); }},
      {"digitalThreshold", 0, 0.0, -55.0, 0.0, 0.1,
       [](PresetRecord& p, DeviceRecord&, double v) { p.DigitalThreshold = v; }},
      {"analogOffTime", 0, 0.0, 1.0, 600.0, 1.0,
       [](PresetRecord& p, DeviceRecord&, double v) { p.AnalogOffTime = static_cast<int>(v); }},
      {"analogOnTime", 0, 0.0, 1.0, 600.0, 1.0,
       [](PresetRecord& p, DeviceRecord&, double v) { p.AnalogOnTime = static_cast<int>(v); }},
      // Always in dBu, whatever the level unit.
      {"analogThreshold", 0, 0.0, -40.0, -6.0, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) {
         // The record keeps this threshold in kHz like the levels, so the dBu value has to be
         // converted with the device's sensitivity before it is stored.
         p.AnalogThreshold = device::AnalogThresholdFromDisplay(v, d);
       }},
      {"testToneLevel", 0, 0.0, 5.0, 317.7, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) { p.TestToneLevel = device::FromDisplayLevel(v, d); }},
      {"testToneLevel", 1, 0.0, -18.0, 18.0, 0.1,
       [](PresetRecord& p, DeviceRecord& d, double v) { p.TestToneLevel = device::FromDisplayLevel(v, d); }},
  };
  for (const Row& row : rows) {
    // Unit and sensitivity must be set before InRangePreset and the setter run, as both work from
    // this device.
    DeviceRecord device;
    device.LevelUnit = row.level_unit;
    device.Sensitivity40k = row.sensitivity;
    // Several rows share a field name, so a failure message needs the unit and the sensitivity to
    // tell them apart.
    const std::string where = std::string(row.field) + (row.level_unit != 0 ? " in dBu" : " in kHz") +
                              " at sensitivity " + std::to_string(row.sensitivity);
    for (const double inside : {row.low, row.high}) {
      // A fresh preset for each value keeps the previous one from leaking in. It is built for this
      // device, because levels that fit one sensitivity can be outside at another.
      PresetRecord preset = InRangePreset(device);
      row.set(preset, device, inside);
      EXPECT_EQ(NamesOutside(RangedRecord::kPreset, preset, device), std::vector<std::string>{})
          << where << ": " << inside;
    }
    // For the first row these are 4.9 and 317.8. Binary remainders of adding 0.1 do no harm, since
    // values are compared as shown, with one decimal.
    for (const double outside : {row.low - row.step, row.high + row.step}) {
      PresetRecord preset = InRangePreset(device);
      row.set(preset, device, outside);
      // The one-element list fails both when the field is missed and when setting it pushes
      // another field out.
      EXPECT_EQ(NamesOutside(RangedRecord::kPreset, preset, device), std::vector<std::string>{row.field})
          << where << ": " << outside;
    }
  }
}

TEST(FieldsOutOfRange, TheSensitivityIsTheDeviceRecordsOnly) {
  // Both ends belong to the range, and 0.0 stands for the middle.
  for (const double inside : {-18.0, 18.0, 0.0}) {
    DeviceRecord device;
    device.Sensitivity40k = inside;
    EXPECT_TRUE(FieldsOutOfRange(RangedRecord::kDevice, InRangePreset(device), device).empty()) << inside;
  }
  for (const double outside : {-18.1, 18.1}) {
    DeviceRecord device;
    device.Sensitivity40k = outside;
    // The preset is in range for this very device, so only the sensitivity itself can be reported.
    const PresetRecord preset = InRangePreset(device);
    EXPECT_EQ(NamesOutside(RangedRecord::kDevice, preset, device), std::vector<std::string>{"sensitivity"})
        << outside;
  }
  // Preset values never count for the device record, and the other way round.
  DeviceRecord device;
  PresetRecord preset = InRangePreset(device);
  // Far above the limit of 100, so it would be listed if the device check looked at preset values.
  preset.MaxDeviation = 775.0;
  EXPECT_TRUE(FieldsOutOfRange(RangedRecord::kDevice, preset, device).empty());
  device.Sensitivity40k = 30.0;
  // The preset is built for a default device but judged with the changed one. Built from the
  // changed device, its levels would be chosen to fit and the shift would not show.
  EXPECT_EQ(NamesOutside(RangedRecord::kPreset, InRangePreset(DeviceRecord{}), device),
            (std::vector<std::string>{"inputLevel", "pilotLevel", "analogThreshold", "testToneLevel"}))
      << "levels kept in kHz move against their ranges with the sensitivity; the sensitivity is not listed";
}

TEST(FieldsOutOfRange, ValuesAreComparedAsShownAndNotANumberIsOutside) {
  DeviceRecord device;
  PresetRecord preset = InRangePreset(device);
  preset.MaxDeviation = 100.04;  // shows 100.0
  // Shows as 6.0, the upper end, although the stored number is above it.
  preset.MpxGain = 6.04;
  EXPECT_TRUE(FieldsOutOfRange(RangedRecord::kPreset, preset, device).empty());
  preset.MaxDeviation = 100.06;  // shows 100.1
  // Comparisons such as v < low and v > high are both false for NaN, so a check made of these two
  // alone would let it through.
  preset.MpxGain = std::numeric_limits<double>::quiet_NaN();
  // The names come in the order of the field table: mpxGain is first although maxDeviation was set
  // first.
  EXPECT_EQ(NamesOutside(RangedRecord::kPreset, preset, device),
            (std::vector<std::string>{"mpxGain", "maxDeviation"}));
}

TEST(FieldsOutOfRange, EachLineNamesTheFieldItsValueAsShownAndTheRangeText) {
  // Unlike the rows of the first test, these setters write the stored value itself, so a level is
  // given in kHz even where the line shows dBu.
  struct Row {
    const char* name;
    int level_unit;
    void (*set)(PresetRecord&, DeviceRecord&);
    RangedRecord record;
    const char* line;
  };
  // The dBu values come from the stored kHz: 2.0 gives 20 * log10(2/40) = -26.0, and 40.0 gives
  // 0.0. The value is printed with a point and one decimal, or as a whole number for a time, while
  // the range text keeps the page's own spelling, uneven blanks and decimal comma included.
  const Row rows[] = {
      {"a limit", 0, [](PresetRecord& p, DeviceRecord&) { p.MaxDeviation = 775.0; }, RangedRecord::kPreset,
       "maximaler Hub: 775.0 kHz ( 20 bis 100 kHz )"},
      {"a level in kHz", 0, [](PresetRecord& p, DeviceRecord&) { p.InputLevel = 400.0; },
       RangedRecord::kPreset, "Pegel: 400.0 kHz ( 5.0 bis 317.7 kHz )"},
      {"a level in dBu, below the input page's floor", 1,
       [](PresetRecord& p, DeviceRecord&) { p.InputLevel = 2.0; }, RangedRecord::kPreset,
       "Pegel: -26.0 dBu ( -18 bis +18 dBu )"},
      {"the pilot in dBu", 1, [](PresetRecord& p, DeviceRecord&) { p.PilotLevel = 40.0; },
       RangedRecord::kPreset, "Pilot Pegel: 0.0 dBu ( -18 bis -6,1dBu )"},
      {"a time, with its row", 0, [](PresetRecord& p, DeviceRecord&) { p.AnalogOnTime = 0; },
       RangedRecord::kPreset, "Analog: t (ein): 0 Sekunden ( 1s bis 600 s )"},
      {"a unit text with a blank at its end", 0,
       [](PresetRecord& p, DeviceRecord&) { p.AesSensitivity = 5.0; }, RangedRecord::kPreset,
       "AES Empfindlichkeit: 5.0 dBFS ( -20 bis 0 dBFS )"},
      {"the sensitivity", 0, [](PresetRecord&, DeviceRecord& d) { d.Sensitivity40k = 20.04; },
       RangedRecord::kDevice, "Empfindlichkeit bei 40 kHz: 20.0 dBu ( -18 bis +18 dBu )"},
  };
  for (const Row& row : rows) {
    DeviceRecord device;
    device.LevelUnit = row.level_unit;
    PresetRecord preset = InRangePreset(device);
    // Must follow InRangePreset, which would otherwise replace the value under test.
    row.set(preset, device);
    const std::vector<OutOfRange> outside = FieldsOutOfRange(row.record, preset, device);
    // ASSERT and not EXPECT, because the next line reads the first element.
    ASSERT_EQ(outside.size(), 1u) << row.name;
    EXPECT_EQ(outside[0].line, row.line) << row.name;
  }
}

TEST(FieldsOutOfRange, AZeroFilledPresetHasItsLevelsLimitAndTimesOutside) {
  const DeviceRecord device;
  // Zero is below the lowest value of these nine: 5.0 kHz for the levels, 20 kHz for the limit, 1
  // second for the times. The gains, the phase and the fields whose range ends at 0.0 stay inside.
  EXPECT_EQ(
      NamesOutside(RangedRecord::kPreset, PresetRecord{}, device),
      (std::vector<std::string>{"inputLevel", "pilotLevel", "maxDeviation", "digitalOffTime", "digitalOnTime",
                                "analogOffTime", "analogOnTime", "analogThreshold", "testToneLevel"}));
}

TEST(FieldTexts, ReadAsThePageStoresThem) {
  const RangedField* max_deviation = nullptr;
  for (const RangedField& field : RangedFields()) {
    if (std::string(field.field) == "maxDeviation") {
      // The pointer is used after the loop, so RangedFields() has to hand out entries that outlive
      // it.
      max_deviation = &field;
    }
  }
  // Stops here if the field was renamed, before the pointer is dereferenced below.
  ASSERT_NE(max_deviation, nullptr);
  const DeviceRecord device;
  struct Row {
    const char* text;
    bool outside;
  };
  // A decimal comma and a bare trailing point are both read as numbers: "100,0" is the upper end
  // and "20." the lower. An empty text counts as outside instead of being passed over.
  const Row rows[] = {{"75", false}, {"100,0", false}, {"20.", false},
                      {"775", true}, {"", true},       {"19.9", true}};
  for (const Row& row : rows) {
    EXPECT_EQ(IsTextOutsideRange(*max_deviation, row.text, device), row.outside) << "'" << row.text << "'";
  }
}

}  // namespace
}  // namespace tarvo::pages
