#include "config/device/field_table.h"

#include <array>
#include <cmath>

#include "config/device/level.h"
#include "config/device/page_contexts.h"
#include "config/device/real_value.h"

namespace tarvo::device {
namespace {

// Ranges are printed with at most one decimal; a shown value that equals
// an end must not fall out through the binary representation of either.
constexpr double kEndTolerance = 1e-9;

using contexts::kAdjust;
using contexts::kInput;
using contexts::kLimit;
using contexts::kModChk;
using contexts::kOutput;
using contexts::kTest;
constexpr FieldRecord kPreset = FieldRecord::kPreset;
constexpr FieldDisplay kAsKept = FieldDisplay::kAsKept;
constexpr LevelScale kFull = LevelScale::kFull;

// The Mod Überw. levels name -55 dBFS and -40 dBu in German; their English
// texts once said -50 and -34 while the check took the German ends. The
// German ends stay: they are what the check has always refused by, so no
// file that was accepted becomes wrong, and the English text now says them.
const std::array<FieldRow, 20> kRows{{
    // Eingang
    {kPreset, "InputLevel", kInput, "inputLevel", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Pe&gel:"), nullptr, 1, 2, FieldDisplay::kLevel, kFull,
     ValueRange{-18.0, 18.0}},
    {kPreset, "AesSensitivity", kInput, "aesSensitivity", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "AES Empf&indlichkeit:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "dBFS ( -20 bis 0 dBFS ) "), 1, 1, kAsKept, kFull,
     ValueRange{-20.0, 0.0}},
    {kPreset, "Sca1Gain", kInput, "sca1Gain", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "SCA&1 Verstärkung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "dB ( -6 bis +6 dB )"), 1, 1, kAsKept, kFull,
     ValueRange{-6.0, 6.0}},
    {kPreset, "Sca2Gain", kInput, "sca2Gain", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "SCA&2 Verstärkung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "dB ( -6 bis +6 dB )"), 1, 1, kAsKept, kFull,
     ValueRange{-6.0, 6.0}},
    // Ausgang
    {kPreset, "MpxGain", kOutput, "mpxGain", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "&MPX Verstärkung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "dB ( -6 bis 6 dB )"), 1, 1, kAsKept, kFull,
     ValueRange{-6.0, 6.0}},
    {kPreset, "PilotLevel", kOutput, "pilotLevel", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "Pilot Pe&gel:"), nullptr, 1, 1,
     FieldDisplay::kSingleLevel, LevelScale::kPilot, ValueRange{-18.0, -6.1}},
    {kPreset, "PilotPhase", kOutput, "pilotPhase", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "P&ilot Phase:"),
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "° ( -5.0 bis 5.0 ° )"), 1, 1, kAsKept, kFull,
     ValueRange{-5.0, 5.0}},
    {kPreset, "HeadphoneLevel", kOutput, "headphone", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "&Kopfhörer:"),
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "dB ( -60.0 bis 0.0 dB )"), 1, 1, kAsKept, kFull,
     ValueRange{-60.0, 0.0}},
    // Begrenzer
    {kPreset, "MaxDeviation", kLimit, "maxDeviation", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "ma&ximaler Hub:"),
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "kHz ( 20 bis 100 kHz )"), 1, 1, kAsKept, kFull,
     ValueRange{20.0, 100.0}},
    {kPreset, "MaxModulationPower", kLimit, "maxModulationPower", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "maximale Modulations-Leis&tung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "dBr ( -6 bis +6 dBr )"), 1, 1, kAsKept, kFull,
     ValueRange{-6.0, 6.0}},
    // Mod Überw.: the digital and the analog rows share their labels.
    {kPreset, "DigitalOffTime", kModChk, "digitalOffTime",
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "&t (aus):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), 0, 0, kAsKept, kFull,
     ValueRange{1.0, 600.0}},
    {kPreset, "DigitalOnTime", kModChk, "digitalOnTime",
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "t (e&in):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), 0, 0, kAsKept, kFull,
     ValueRange{1.0, 600.0}},
    {kPreset, "DigitalThreshold", kModChk, "digitalThreshold",
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Pe&gel:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "dBFS ( -55 dBFS bis 0 dBFS )"), 1, 1, kAsKept, kFull,
     ValueRange{-55.0, 0.0}},
    {kPreset, "AnalogOffTime", kModChk, "analogOffTime", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "t (a&us):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), 0, 0, kAsKept, kFull,
     ValueRange{1.0, 600.0}},
    {kPreset, "AnalogOnTime", kModChk, "analogOnTime", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "t (ei&n):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), 0, 0, kAsKept, kFull,
     ValueRange{1.0, 600.0}},
    {kPreset, "AnalogThreshold", kModChk, "analogThreshold",
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Pege&l:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "dBu ( -40 dBu bis -6 dBu )"), 1, 1,
     FieldDisplay::kAnalogThreshold, kFull, ValueRange{-40.0, -6.0}},
    // Test
    {kPreset, "TestToneLevel", kTest, "testToneLevel", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::TestProp", "Testton Pe&gel:"), nullptr, 1, 1,
     FieldDisplay::kSingleLevel, kFull, ValueRange{-18.0, 18.0}},
    // Einstellungen
    {FieldRecord::kDevice, "Sensitivity40k", kAdjust, "sensitivity", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Empfindlichkeit bei &40 kHz:"),
     QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "dBu ( -18 bis +18 dBu )"), 1, 1, kAsKept, kFull,
     ValueRange{-18.0, 18.0}},
    // The switch-over delays: in the record, on no page.
    {kPreset, "DelayDigitalAnalog", kInput, "delayDigitalAnalog", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Delay digital/analog:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Sekunden ( 0 - 600 s )"), 0, 0, kAsKept, kFull,
     ValueRange{0.0, 600.0}, false},
    {kPreset, "DelayAnalogDigital", kInput, "delayAnalogDigital", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Delay analog/digital:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Sekunden ( 0 - 600 s )"), 0, 0, kAsKept, kFull,
     ValueRange{0.0, 600.0}, false},
}};

bool IsLevel(const FieldRow& row) {
  return row.display == FieldDisplay::kLevel || row.display == FieldDisplay::kSingleLevel;
}

// Depends on the encoder's level unit or sensitivity.
bool FollowsDevice(const FieldRow& row) {
  return row.display != FieldDisplay::kAsKept;
}

double Kept(const FieldRow& row, const PresetRecord& preset, const DeviceRecord& device) {
  if (row.record == FieldRecord::kPreset) {
    const PresetField* field = PresetFieldOf(row);
    return field != nullptr ? field->GetDouble(preset) : 0.0;
  }
  const DeviceField* field = DeviceFieldOf(row);
  return field != nullptr ? field->GetDouble(device) : 0.0;
}

// A range end as the messages print it: "20", "-6.1", "317.7".
std::string EndText(double end) {
  std::string text = FormatRealValue(end, 1);
  if (text.size() > 2 && text.ends_with(".0")) {
    text.resize(text.size() - 2);
  }
  return text == "-0" ? "0" : text;
}

}  // namespace

bool ValueRange::Contains(double value) const {
  return value >= low - kEndTolerance && value <= high + kEndTolerance;
}

std::span<const FieldRow> FieldTable() {
  return kRows;
}

const FieldRow* FindFieldRow(std::string_view name) {
  for (const FieldRow& row : kRows) {
    if (row.name == name) {
      return &row;
    }
  }
  return nullptr;
}

const PresetField* PresetFieldOf(const FieldRow& row) {
  return row.record == FieldRecord::kPreset ? FindPresetField(row.name) : nullptr;
}

const DeviceField* DeviceFieldOf(const FieldRow& row) {
  return row.record == FieldRecord::kDevice ? FindDeviceField(row.name) : nullptr;
}

const PresetStep* PresetStepOf(const FieldRow& row) {
  const PresetField* field = PresetFieldOf(row);
  for (const PresetStep& step : kPresetSteps) {
    if (field != nullptr && step.field == field) {
      return &step;
    }
  }
  return nullptr;
}

const DeviceStep* DeviceStepOf(const FieldRow& row) {
  const DeviceField* field = DeviceFieldOf(row);
  for (const DeviceStep& step : kDeviceSteps) {
    if (field != nullptr && step.field == field) {
      return &step;
    }
  }
  return nullptr;
}

double ShownValue(const FieldRow& row, const PresetRecord& preset, const DeviceRecord& device) {
  const double kept = Kept(row, preset, device);
  switch (row.display) {
    case FieldDisplay::kAsKept:
      return kept;
    case FieldDisplay::kLevel:
      return ToDisplayLevel(kept, device);
    case FieldDisplay::kSingleLevel:
      // As the encoder keeps it.
      return static_cast<double>(static_cast<float>(ToDisplayLevel(kept, device)));
    case FieldDisplay::kAnalogThreshold: {
      LevelRanges unused;
      return AnalogThresholdToDisplay(kept, device, unused);
    }
  }
  return kept;
}

std::string ShownUnit(const FieldRow& row, const DeviceRecord& device) {
  if (row.unit == nullptr) {
    return device.LevelUnit != 0 ? "dBu" : "kHz";
  }
  std::string_view unit = std::string_view(row.unit).substr(0, std::string_view(row.unit).find('('));
  while (!unit.empty() && unit.back() == ' ') {
    unit.remove_suffix(1);
  }
  return std::string(unit);
}

ValueRange ShownRange(const FieldRow& row, const DeviceRecord& device) {
  if (!IsLevel(row) || device.LevelUnit != 0) {
    return row.range;
  }
  LevelRanges ranges;
  ToDisplayLevel(0.0, device, ranges);
  const double high = row.scale == LevelScale::kFull ? ranges.RangeUpperKhz : ranges.RangeMidKhz;
  return {RoundToDecimals(ranges.RangeLowerKhz, 1), RoundToDecimals(high, 1)};
}

bool IsOutside(const FieldRow& row, double shown, const DeviceRecord& device) {
  return !ShownRange(row, device).Contains(RoundToDecimals(shown, row.decimals));
}

std::vector<FieldOutside> FieldsOutside(FieldRecord record, const PresetRecord& preset,
                                        const std::optional<DeviceRecord>& device) {
  std::vector<FieldOutside> outside;
  const DeviceRecord unknown{};
  for (const FieldRow& row : kRows) {
    if (row.record != record || !row.on_page || (!device && FollowsDevice(row))) {
      continue;
    }
    const DeviceRecord& settings = device ? *device : unknown;
    const double shown = ShownValue(row, preset, settings);
    if (!IsOutside(row, shown, settings)) {
      continue;
    }
    const ValueRange range = ShownRange(row, settings);
    const std::string unit = ShownUnit(row, settings);
    std::string line(row.name);
    line.append(" ").append(FormatRealValue(shown, row.decimals)).append(" ").append(unit);
    line.append(" liegt außerhalb ").append(EndText(range.low)).append(" bis ").append(EndText(range.high));
    line.append(" ").append(unit);
    outside.push_back({&row, shown, std::move(line)});
  }
  return outside;
}

}  // namespace tarvo::device
