#include "config/pages/value_ranges.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "config/device/level.h"
#include "config/device/real_value.h"
#include "config/pages/page_contexts.h"

namespace tarvo::pages {
namespace {

using device::DeviceRecord;
using device::PresetRecord;

// Ranges are printed with at most one decimal; a shown value that equals
// an end must not fall out through the binary representation of either.
constexpr double kEndTolerance = 1e-9;

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The position of the next number in `text` from `from`: a digit, or a sign
// directly before one.
std::size_t NextNumber(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      return i > from && (text[i - 1] == '-' || text[i - 1] == '+') ? i - 1 : i;
    }
  }
  return std::string_view::npos;
}

// Past the number starting at `from`: sign, digits, one decimal point or comma, digits.
std::size_t NumberEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    ++i;
  }
  while (i < text.size() && IsDigit(text[i])) {
    ++i;
  }
  if (i + 1 < text.size() && (text[i] == '.' || text[i] == ',') && IsDigit(text[i + 1])) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      ++i;
    }
  }
  return i;
}

double Shown(double value) {
  return value;
}
// Pilot and test tone levels are shown from single precision, as the
// encoder keeps them.
double ShownSingle(double value) {
  return static_cast<double>(static_cast<float>(value));
}

using contexts::kAdjust;
using contexts::kInput;
using contexts::kLimit;
using contexts::kModChk;
using contexts::kOutput;
using contexts::kTest;
constexpr RangedRecord kPreset = RangedRecord::kPreset;
constexpr LevelScale kFull = LevelScale::kFull;

const std::array<RangedField, 18> kRangedFields{{
    // Eingang
    {kPreset, kInput, "inputLevel", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Pe&gel:"), nullptr,
     kFull, 1,
     [](const PresetRecord& p, const DeviceRecord& d) { return device::ToDisplayLevel(p.InputLevel, d); }},
    {kPreset, kInput, "aesSensitivity", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "AES Empf&indlichkeit:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "dBFS ( -20 bis 0 dBFS ) "), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.AesSensitivity); }},
    {kPreset, kInput, "sca1Gain", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "SCA&1 Verstärkung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "dB ( -6 bis +6 dB )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.Sca1Gain); }},
    {kPreset, kInput, "sca2Gain", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "SCA&2 Verstärkung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "dB ( -6 bis +6 dB )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.Sca2Gain); }},
    // Ausgang
    {kPreset, kOutput, "mpxGain", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "&MPX Verstärkung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "dB ( -6 bis 6 dB )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.MpxGain); }},
    {kPreset, kOutput, "pilotLevel", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "Pilot Pe&gel:"),
     nullptr, LevelScale::kPilot, 1,
     [](const PresetRecord& p, const DeviceRecord& d) {
       return ShownSingle(device::ToDisplayLevel(p.PilotLevel, d));
     }},
    {kPreset, kOutput, "pilotPhase", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "P&ilot Phase:"),
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "° ( -5.0 bis 5.0 ° )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.PilotPhase); }},
    {kPreset, kOutput, "headphone", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "&Kopfhörer:"),
     QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "dB ( -60.0 bis 0.0 dB )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.HeadphoneLevel); }},
    // Begrenzer
    {kPreset, kLimit, "maxDeviation", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "ma&ximaler Hub:"),
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "kHz ( 20 bis 100 kHz )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.MaxDeviation); }},
    {kPreset, kLimit, "maxModulationPower", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "maximale Modulations-Leis&tung:"),
     QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "dBr ( -6 bis +6 dBr )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.MaxModulationPower); }},
    // Mod Überw.: the digital and the analog rows share their labels.
    {kPreset, kModChk, "digitalOffTime", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "&t (aus):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), kFull, 0,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.DigitalOffTime); }},
    {kPreset, kModChk, "digitalOnTime", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "t (e&in):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), kFull, 0,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.DigitalOnTime); }},
    {kPreset, kModChk, "digitalThreshold", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Pe&gel:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "dBFS ( -55 dBFS bis 0 dBFS )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.DigitalThreshold); }},
    {kPreset, kModChk, "analogOffTime", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "t (a&us):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), kFull, 0,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.AnalogOffTime); }},
    {kPreset, kModChk, "analogOnTime", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "t (ei&n):"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Sekunden ( 1s bis 600 s )"), kFull, 0,
     [](const PresetRecord& p, const DeviceRecord&) { return Shown(p.AnalogOnTime); }},
    {kPreset, kModChk, "analogThreshold", QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Pege&l:"),
     QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "dBu ( -40 dBu bis -6 dBu )"), kFull, 1,
     [](const PresetRecord& p, const DeviceRecord& d) {
       device::LevelRanges unused;
       return device::AnalogThresholdToDisplay(p.AnalogThreshold, d, unused);
     }},
    // Test
    {kPreset, kTest, "testToneLevel", nullptr, QT_TRANSLATE_NOOP("tarvo::pages::TestProp", "Testton Pe&gel:"),
     nullptr, kFull, 1,
     [](const PresetRecord& p, const DeviceRecord& d) {
       return ShownSingle(device::ToDisplayLevel(p.TestToneLevel, d));
     }},
    // Einstellungen
    {RangedRecord::kDevice, kAdjust, "sensitivity", nullptr,
     QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Empfindlichkeit bei &40 kHz:"),
     QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "dBu ( -18 bis +18 dBu )"), kFull, 1,
     [](const PresetRecord&, const DeviceRecord& d) { return Shown(d.Sensitivity40k); }},
}};

std::string WithoutMnemonic(std::string_view label) {
  std::string text;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) {
      ++i;  // "&&" stands for one "&"
    }
    text += label[i];
  }
  return text;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

}  // namespace

bool ValueRange::Contains(double value) const {
  return value >= low - kEndTolerance && value <= high + kEndTolerance;
}

std::optional<ValueRange> RangeOfUnitText(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t first = NextNumber(text, open + 1);
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t first_end = NumberEnd(text, first);
  const std::size_t second = NextNumber(text, first_end);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t second_end = NumberEnd(text, second);
  return ValueRange{device::ReadRealValue(text.substr(first, first_end - first)),
                    device::ReadRealValue(text.substr(second, second_end - second))};
}

std::span<const RangedField> RangedFields() {
  return kRangedFields;
}

UnitLabel UnitOf(const RangedField& field, const device::DeviceRecord& device) {
  if (field.unit != nullptr) {
    return {field.unit, {}, {}};
  }
  device::LevelRanges ranges;
  device::ToDisplayLevel(0.0, device, ranges);
  return LevelUnitLabel(field.scale, device, ranges);
}

const char* UnitContext(const RangedField& field) {
  return field.unit != nullptr ? field.context : "PresetFields";
}

std::optional<ValueRange> RangeOf(const RangedField& field, const device::DeviceRecord& device) {
  const UnitLabel unit = UnitOf(field, device);
  if (!unit.low.empty()) {
    return ValueRange{device::ReadRealValue(unit.low), device::ReadRealValue(unit.high)};
  }
  return RangeOfUnitText(unit.source);
}

bool IsOutsideRange(const RangedField& field, double shown, const device::DeviceRecord& device) {
  const std::optional<ValueRange> range = RangeOf(field, device);
  return range && !range->Contains(device::RoundToDecimals(shown, field.decimals));
}

bool IsTextOutsideRange(const RangedField& field, std::string_view text, const device::DeviceRecord& device) {
  return IsOutsideRange(field, device::ReadRealValue(text), device);
}

std::string FilledUnitText(const UnitLabel& unit) {
  std::string text = unit.source;
  for (const auto& [mark, end] :
       {std::pair{std::string_view("%1"), &unit.low}, {std::string_view("%2"), &unit.high}}) {
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
      text.replace(at, mark.size(), *end);
    }
  }
  return Trimmed(text);
}

std::vector<OutOfRange> FieldsOutOfRange(RangedRecord record, const device::PresetRecord& preset,
                                         const device::DeviceRecord& device) {
  std::vector<OutOfRange> outside;
  for (const RangedField& field : kRangedFields) {
    if (field.record != record) {
      continue;
    }
    const double shown = field.shown(preset, device);
    if (!IsOutsideRange(field, shown, device)) {
      continue;
    }
    OutOfRange entry{&field, device::FormatRealValue(shown, field.decimals), UnitOf(field, device), {}};
    if (field.group != nullptr) {
      entry.line = std::string(field.group) + " ";
    }
    entry.line += WithoutMnemonic(field.label) + " " + entry.value + " " + FilledUnitText(entry.unit);
    outside.push_back(std::move(entry));
  }
  return outside;
}

}  // namespace tarvo::pages
