/*
 * Describes, field by field, how the values of a preset or device record are presented: on which
 * page, under which label, and through which function that turns the record into a ShownValue.
 * ShownFields() hands out the main list and HiddenFields() two further fields kept apart from it.
 * A ShownValue keeps its text, a possible argument and the unit separate, together with
 * translation contexts, so that nothing is joined too early. GermanText joins them in the source
 * language, PlainLabel cleans the labels, and the comparison looks at what a reader would see.
 */
#include "config/pages/shown_fields.h"

#include <array>
#include <vector>

#include "config/device/field_table.h"
#include "config/device/level.h"
#include "config/device/real_value.h"
#include "config/pages/page_contexts.h"
#include "config/pages/value_ranges.h"

namespace tarvo::pages {
namespace {

using device::DeviceRecord;
using device::PresetRecord;

using contexts::kAdjust;
using contexts::kInput;
using contexts::kLimit;
using contexts::kLists;
using contexts::kModChk;
using contexts::kMode;
using contexts::kOutput;
using contexts::kPorts;
using contexts::kTest;
// Has to equal the context literal written in the QT_TRANSLATE_NOOP calls of this file: a text is
// filed under that literal, and a lookup under any other name would not find it.
constexpr const char* kOwn = "tarvo::pages::ShownFields";
constexpr ShownRecord kPreset = ShownRecord::kPreset;
constexpr ShownRecord kDevice = ShownRecord::kDevice;

// A list value no entry stands for: the page selects nothing, so the code
// itself is shown.
ShownValue Unknown(int code) {
  // The code travels as the argument and is not put into the text, so the sentence can be
  // translated first and filled afterwards. Code 9 ends up as "9 (unbekannt)" in German.
  return {
      QT_TRANSLATE_NOOP("tarvo::pages::ShownFields", "%1 (unbekannt)"), kOwn, std::to_string(code), {}, {}};
}

// Takes the stored code and the list position separately, because the two need not be equal. The
// position selects the text; the code is needed only when the position lies outside the list, as
// Unknown then shows it. With four entries, positions 0 to 3 are accepted, while -1 and 4 lead to
// Unknown.
template <std::size_t N>
ShownValue Entry(const std::array<const char*, N>& entries, int code, int entry,
                 const char* context = kLists) {
  if (entry < 0 || entry >= static_cast<int>(N)) {
    return Unknown(code);
  }
  return {entries[static_cast<std::size_t>(entry)], context, {}, {}, {}};
}

// For lists whose position EntryOfIndex can derive from the code and the list length. Lists with a
// mapping of their own call Entry directly, as the test tone frequency does.
template <std::size_t N>
ShownValue Listed(const std::array<const char*, N>& entries, int code, const char* context = kLists) {
  return Entry(entries, code, EntryOfIndex(code, static_cast<int>(N)), context);
}

// The pair of "An"/"Aus" buttons (and the one check box) show any non-zero
// value as on.
ShownValue Flag(int value) {
  // Both texts are marked under LimitProp, so kLimit goes with them even when the field belongs to
  // another page, as ModMonitorSignalling does.
  return {value != 0 ? QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "An")
                     : QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "Aus"),
          kLimit,
          {},
          {},
          {}};
}

// The label of a numeric field, from the field table.
const char* LabelOf(std::string_view field) {
  // The name must have a row in the field table, since the result of the search is dereferenced
  // directly. The same holds for Number.
  return device::FindFieldRow(field)->label;
}

// A number with the unit text of its row in the field table.
ShownValue Number(std::string text, std::string_view field) {
  // The unit and its translation context come from the table row, while the number itself has no
  // context because it is not translated.
  const device::FieldRow* row = device::FindFieldRow(field);
  return {std::move(text), nullptr, {}, UnitLabel{row->unit, {}, {}}, row->context};
}

ShownValue Level(std::string text, LevelScale scale, const DeviceRecord& device,
                 const device::LevelRanges& ranges) {
  // The unit of a level depends on the device record and the ranges, so it is worked out here and
  // not read from the field table as in Number.
  return {std::move(text), nullptr, {}, LevelUnitLabel(scale, device, ranges), kLists};
}

// The unused last parameter keeps the signature equal to that of the lambdas in the table, so this
// function can stand in a row beside them.
ShownValue InputLevel(const PresetRecord& p, const DeviceRecord& d, std::size_t) {
  device::LevelRanges ranges;
  // Formatting is a statement of its own because the same ranges object is passed on to Level
  // afterwards. Within a single call, the order in which the arguments are evaluated would not be
  // fixed.
  std::string text = FormatInputLevel(p.InputLevel, d, ranges);
  return Level(std::move(text), LevelScale::kFull, d, ranges);
}

ShownValue PilotLevel(const PresetRecord& p, const DeviceRecord& d, std::size_t) {
  device::LevelRanges ranges;
  std::string text = FormatSingleLevel(p.PilotLevel, d, ranges);
  // The pilot has its own scale for the unit; the input level and the test tone level use kFull.
  return Level(std::move(text), LevelScale::kPilot, d, ranges);
}

ShownValue TestToneLevel(const PresetRecord& p, const DeviceRecord& d, std::size_t) {
  device::LevelRanges ranges;
  std::string text = FormatSingleLevel(p.TestToneLevel, d, ranges);
  return Level(std::move(text), LevelScale::kFull, d, ranges);
}

constexpr std::array<const char*, 4> kScaButtons{QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Aus"),
                                                 QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "SCA 1"),
                                                 QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "SCA 2"),
                                                 QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "SCA 1+2")};
constexpr std::array<const char*, 8> kPresetEntries{"1", "2", "3", "4", "5", "6", "7", "8"};
// Looked up only with 0 or 1, as the rows for LevelUnit and Language reduce the stored value
// first. The same goes for kLanguages.
constexpr std::array<const char*, 2> kUnits{QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "kHz"),
                                            QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "dBu")};
constexpr std::array<const char*, 2> kLanguages{QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Englisch"),
                                                QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Deutsch")};
// Labels count from 1, elements from 0. The size is tied to the device constant: a smaller count
// would not compile with these 20 texts, and a larger one would leave null labels at the end, so
// the texts must grow with it.
constexpr std::array<const char*, device::kCorrectionValueCount> kCorrectionRows{
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};

// The ampersand marks the shortcut letter and is kept, so the text stays the same translation key
// as on the page; PlainLabel removes it for plain output.
constexpr const char* kFrontLabel = QT_TRANSLATE_NOOP("tarvo::pages::COMProp", "&Front:");
constexpr const char* kDte1Label = QT_TRANSLATE_NOOP("tarvo::pages::COMProp", "DTE&1:");
constexpr const char* kDte2Label = QT_TRANSLATE_NOOP("tarvo::pages::COMProp", "DTE&2:");
constexpr const char* kDte3Label = QT_TRANSLATE_NOOP("tarvo::pages::COMProp", "DTE&3:");
constexpr const char* kSpeedGroup = QT_TRANSLATE_NOOP("tarvo::pages::ShownFields", "Geschwindigkeit");
constexpr const char* kResponseGroup = QT_TRANSLATE_NOOP("tarvo::pages::COMProp", "Antwort");

// Each title is marked under the class of its page, and the rows name the matching context
// constant next to it.
const char* const kInputPage = QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "Eingang");
const char* const kOutputPage = QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "Ausgang");
const char* const kLimitPage = QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "Begrenzer");
const char* const kModChkPage = QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Mod Überw.");
const char* const kModePage = QT_TRANSLATE_NOOP("tarvo::pages::PModeProp", "Modus");
const char* const kTestPage = QT_TRANSLATE_NOOP("tarvo::pages::TestProp", "Test");
const char* const kAdjustPage = QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Einstellungen");
const char* const kPortsPage = QT_TRANSLATE_NOOP("tarvo::pages::COMProp", "Schnittstellen");
// Carries no translation mark, so its rows have nullptr where the others name a context.
const char* const kCorrectionPage = "Korrekturwerte";

// A row gives the record, the page context and title, an optional group, the label with its
// context, the name of the record member, an element index and the function that shows the value.
// The index is 0 except for the correction values. The order of the rows is the order in which
// ShownFields() delivers them.
std::vector<ShownField> MakeShownFields() {
  std::vector<ShownField> fields{
      // Eingang
      {kPreset, kInput, kInputPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "&Quelle:"), kInput,
       "InputSource", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         // Without a third argument the entry texts are looked up under kLists.
         return Listed(kInputSources, p.InputSource);
       }},
      {kPreset, kInput, kInputPage, nullptr, LabelOf("InputLevel"), kInput, "InputLevel", 0, InputLevel},
      {kPreset, kInput, kInputPage, nullptr, LabelOf("AesSensitivity"), kInput, "AesSensitivity", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         // The member name appears twice, once to identify the row and once to find its unit. Both
         // must name the same field, or the number would be shown with a foreign unit.
         return Number(FormatTenths(p.AesSensitivity), "AesSensitivity");
       }},
      {kPreset, kInput, kInputPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::InputProp", "&SCA:"), kInput,
       "ScaMode", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         // These texts are marked under InputProp and not under the shared list context, so kInput
         // has to be passed.
         return Listed(kScaButtons, p.ScaMode, kInput);
       }},
      {kPreset, kInput, kInputPage, nullptr, LabelOf("Sca1Gain"), kInput, "Sca1Gain", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.Sca1Gain), "Sca1Gain");
       }},
      {kPreset, kInput, kInputPage, nullptr, LabelOf("Sca2Gain"), kInput, "Sca2Gain", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.Sca2Gain), "Sca2Gain");
       }},
      // Ausgang
      {kPreset, kOutput, kOutputPage, nullptr, LabelOf("MpxGain"), kOutput, "MpxGain", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.MpxGain), "MpxGain");
       }},
      {kPreset, kOutput, kOutputPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "AU&X Ausgang:"),
       kOutput, "AuxOutput", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Listed(kAuxOutputs, p.AuxOutput);
       }},
      {kPreset, kOutput, kOutputPage, nullptr,
       QT_TRANSLATE_NOOP("tarvo::pages::OutputProp", "Pilot &Status:"), kOutput, "PilotStatus", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Listed(kPilotStates, p.PilotStatus);
       }},
      {kPreset, kOutput, kOutputPage, nullptr, LabelOf("PilotLevel"), kOutput, "PilotLevel", 0, PilotLevel},
      {kPreset, kOutput, kOutputPage, nullptr, LabelOf("PilotPhase"), kOutput, "PilotPhase", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.PilotPhase), "PilotPhase");
       }},
      {kPreset, kOutput, kOutputPage, nullptr, LabelOf("HeadphoneLevel"), kOutput, "HeadphoneLevel", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.HeadphoneLevel), "HeadphoneLevel");
       }},
      // Begrenzer
      {kPreset, kLimit, kLimitPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "Hu&b-Begrenzer:"),
       kLimit, "DeviationLimiterOn", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) { return Flag(p.DeviationLimiterOn); }},
      {kPreset, kLimit, kLimitPage, nullptr, LabelOf("MaxDeviation"), kLimit, "MaxDeviation", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.MaxDeviation), "MaxDeviation");
       }},
      {kPreset, kLimit, kLimitPage, nullptr,
       QT_TRANSLATE_NOOP("tarvo::pages::LimitProp", "Modulations-&Leistungsbegrenzer:"), kLimit,
       "PowerLimiterOn", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) { return Flag(p.PowerLimiterOn); }},
      {kPreset, kLimit, kLimitPage, nullptr, LabelOf("MaxModulationPower"), kLimit, "MaxModulationPower", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.MaxModulationPower), "MaxModulationPower");
       }},
      // Mod Überw.
      {kPreset, kModChk, kModChkPage, nullptr,
       QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "&Signalisierung aktivieren"), kModChk,
       "ModMonitorSignalling", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) { return Flag(p.ModMonitorSignalling); }},
      {kPreset, kModChk, kModChkPage, QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
       LabelOf("DigitalOffTime"), kModChk, "DigitalOffTime", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         // The on and off times are formatted as whole numbers, unlike the digital threshold
         // below, which goes through FormatTenths.
         return Number(FormatInteger(p.DigitalOffTime), "DigitalOffTime");
       }},
      {kPreset, kModChk, kModChkPage, QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
       LabelOf("DigitalOnTime"), kModChk, "DigitalOnTime", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatInteger(p.DigitalOnTime), "DigitalOnTime");
       }},
      {kPreset, kModChk, kModChkPage, QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Digital:"),
       LabelOf("DigitalThreshold"), kModChk, "DigitalThreshold", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatTenths(p.DigitalThreshold), "DigitalThreshold");
       }},
      {kPreset, kModChk, kModChkPage, QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
       LabelOf("AnalogOffTime"), kModChk, "AnalogOffTime", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatInteger(p.AnalogOffTime), "AnalogOffTime");
       }},
      {kPreset, kModChk, kModChkPage, QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
       LabelOf("AnalogOnTime"), kModChk, "AnalogOnTime", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Number(FormatInteger(p.AnalogOnTime), "AnalogOnTime");
       }},
      {kPreset, kModChk, kModChkPage, QT_TRANSLATE_NOOP("tarvo::pages::ModChk", "Analog:"),
       LabelOf("AnalogThreshold"), kModChk, "AnalogThreshold", 0,
       [](const PresetRecord& p, const DeviceRecord& d, std::size_t) {
         // The analog threshold cannot be formatted from the preset alone. Fields like this one
         // and the levels are the reason why each function receives both records.
         return Number(FormatAnalogThreshold(p.AnalogThreshold, d), "AnalogThreshold");
       }},
      // Modus
      {kPreset, kMode, kModePage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::PModeProp", "&Modus:"), kMode,
       "OperatingMode", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Listed(kOperatingModes, p.OperatingMode);
       }},
      {kPreset, kMode, kModePage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::PModeProp", "P&reemphase:"),
       kMode, "Preemphasis", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Listed(kPreemphases, p.Preemphasis);
       }},
      // Test
      {kPreset, kTest, kTestPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::TestProp", "M&odus:"), kTest,
       "TestMode", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         return Listed(kTestModes, p.TestMode);
       }},
      {kPreset, kTest, kTestPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::TestProp", "&Testton:"), kTest,
       "TestToneFrequency", 0,
       [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
         const int entries = static_cast<int>(kTestToneFrequencies.size());
         // The frequency has its own mapping from code to position, so Entry is called directly; a
         // code without an entry is still shown with its stored value.
         return Entry(kTestToneFrequencies, p.TestToneFrequency,
                      EntryOfTestToneFrequency(p.TestToneFrequency, entries));
       }},
      {kPreset, kTest, kTestPage, nullptr, LabelOf("TestToneLevel"), kTest, "TestToneLevel", 0,
       TestToneLevel},
      // Einstellungen
      {kDevice, kAdjust, kAdjustPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Pre&set:"),
       kAdjust, "ActivePreset", 0,
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         // The entries are bare digits without a translation mark, hence no context.
         return Listed(kPresetEntries, d.ActivePreset, nullptr);
       }},
      {kDevice, kAdjust, kAdjustPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Einheit:"),
       kAdjust, "LevelUnit", 0,
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         // A non-zero value counts as the second entry: a stored 5 is looked up as 1 and does not
         // appear as unknown. Language below is treated the same way.
         return Listed(kUnits, d.LevelUnit != 0 ? 1 : 0, kAdjust);
       }},
      {kDevice, kAdjust, kAdjustPage, nullptr, QT_TRANSLATE_NOOP("tarvo::pages::AdjustProp", "Sprache:"),
       kAdjust, "Language", 0,
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kLanguages, d.Language != 0 ? 1 : 0, kAdjust);
       }},
      {kDevice, kAdjust, kAdjustPage, nullptr, LabelOf("Sensitivity40k"), kAdjust, "Sensitivity40k", 0,
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Number(device::FormatRealValue(d.Sensitivity40k), "Sensitivity40k");
       }},
  };
  // Schnittstellen: each port's speed, then its answer, row by row.
  struct Port {
    const char* label;
    const char* speed;
    const char* response;
    // Plain function pointers, so the lambdas below cannot capture anything and each has to name
    // its port's record member itself.
    ShownValue (*show_speed)(const PresetRecord&, const DeviceRecord&, std::size_t);
    ShownValue (*show_response)(const PresetRecord&, const DeviceRecord&, std::size_t);
  };
  const std::array<Port, 4> ports{{
      {kFrontLabel, "FrontSpeed", "FrontResponse",
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortSpeeds, d.FrontSpeed, nullptr);
       },
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortResponses, d.FrontResponse, nullptr);
       }},
      {kDte1Label, "Dte1Speed", "Dte1Response",
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortSpeeds, d.Dte1Speed, nullptr);
       },
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortResponses, d.Dte1Response, nullptr);
       }},
      {kDte2Label, "Dte2Speed", "Dte2Response",
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortSpeeds, d.Dte2Speed, nullptr);
       },
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortResponses, d.Dte2Response, nullptr);
       }},
      {kDte3Label, "Dte3Speed", "Dte3Response",
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortSpeeds, d.Dte3Speed, nullptr);
       },
       [](const PresetRecord&, const DeviceRecord& d, std::size_t) {
         return Listed(kPortResponses, d.Dte3Response, nullptr);
       }},
  }};
  // Both rows of a port carry the same label, and only the group tells them apart: PlainLabel
  // makes "Geschwindigkeit Front" and "Antwort Front" of the first pair. Four ports give eight
  // rows.
  for (const Port& port : ports) {
    fields.push_back(
        {kDevice, kPorts, kPortsPage, kSpeedGroup, port.label, kPorts, port.speed, 0, port.show_speed});
    fields.push_back({kDevice, kPorts, kPortsPage, kResponseGroup, port.label, kPorts, port.response, 0,
                      port.show_response});
  }
  // Korrekturwerte: German only, as its page.
  for (std::size_t row = 0; row < kCorrectionRows.size(); ++row) {
    // One function serves all these rows, because the row number is stored as the element index
    // and comes back as the last parameter. The first row has index 0 and reads "Korrekturwert 1".
    fields.push_back(
        {kDevice, nullptr, kCorrectionPage, "Korrekturwert", kCorrectionRows[row], nullptr,
         "CorrectionValues", row, [](const PresetRecord&, const DeviceRecord& d, std::size_t element) {
           return ShownValue{FormatCorrectionValue(d.CorrectionValues[element]), nullptr, {}, {}, {}};
         }});
  }
  return fields;
}

// Built like the rows above but left out of MakeShownFields, so code that walks ShownFields() does
// not meet these two; it has to ask for HiddenFields() as well.
const std::array<ShownField, 2> kHiddenFields{{
    {kPreset, kInput, kInputPage, nullptr, LabelOf("DelayDigitalAnalog"), kInput, "DelayDigitalAnalog", 0,
     [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
       return Number(FormatInteger(p.DelayDigitalAnalog), "DelayDigitalAnalog");
     }},
    {kPreset, kInput, kInputPage, nullptr, LabelOf("DelayAnalogDigital"), kInput, "DelayAnalogDigital", 0,
     [](const PresetRecord& p, const DeviceRecord&, std::size_t) {
       return Number(FormatInteger(p.DelayAnalogDigital), "DelayAnalogDigital");
     }},
}};

// Replaces the first %1 only and returns a text without one unchanged. An empty argument simply
// removes the placeholder.
std::string FilledText(std::string text, std::string_view argument) {
  if (const std::size_t at = text.find("%1"); at != std::string::npos) {
    text.replace(at, 2, argument);
  }
  return text;
}

}  // namespace

// Two values are equal when they read the same: the contexts are ignored and units are compared in
// their short form. Labels that differ only in a bracketed part after the unit therefore count as
// equal.
bool ShownValue::operator==(const ShownValue& other) const {
  const auto unit_text = [](const std::optional<UnitLabel>& label) {
    // A missing unit becomes an empty text, so it equals a unit that has nothing left after
    // shortening.
    return label ? ShortUnit(FilledUnitText(*label)) : std::string();
  };
  return text == other.text && argument == other.argument && unit_text(unit) == unit_text(other.unit);
}

std::span<const ShownField> ShownFields() {
  // Built once, on the first call, and not changed afterwards, so the returned span stays valid
  // between calls.
  static const std::vector<ShownField> fields = MakeShownFields();
  return fields;
}

std::span<const ShownField> HiddenFields() {
  return kHiddenFields;
}

std::string ShortUnit(std::string_view unit_text) {
  // Without a bracket find() returns npos and substr() keeps the whole text. "kHz (x)" is cut to
  // "kHz ", and the loop then drops the space; a text that starts with the bracket becomes empty.
  std::string_view unit = unit_text.substr(0, unit_text.find('('));
  while (!unit.empty() && unit.back() == ' ') {
    unit.remove_suffix(1);
  }
  return std::string(unit);
}

// Turns a label made for a dialog into plain text, with the group in front if there is one. Each
// part is cleaned before joining, so the colon of a group such as "Digital:" does not end up in
// the middle.
std::string PlainLabel(const char* group, const char* label) {
  std::string text;
  for (const char* part : {group, label}) {
    if (part == nullptr) {
      continue;
    }
    std::string plain;
    for (const char* c = part; *c != '\0'; ++c) {
      // Skips the marker and copies the character after it, so "Hu&b-Begrenzer:" loses only its
      // ampersand here. An ampersand at the very end marks nothing and is copied as text.
      if (*c == '&' && c[1] != '\0') {
        ++c;  // "&&" stands for one "&"
      }
      plain += *c;
    }
    // Removes colons and spaces from the end only, in whatever order they occur; those inside the
    // label stay.
    while (!plain.empty() && (plain.back() == ':' || plain.back() == ' ')) {
      plain.pop_back();
    }
    text += (text.empty() ? "" : " ") + plain;
  }
  return text;
}

// Needs no translator, as the source texts are themselves German; the contexts in the value are
// not used.
std::string GermanText(const ShownValue& value) {
  std::string text = FilledText(value.text, value.argument);
  if (value.unit) {
    const std::string unit = ShortUnit(FilledUnitText(*value.unit));
    // Tested after shortening, so a unit that consists only of a bracketed remark leaves no
    // trailing space. A text "75.0" with the unit "kHz" gives "75.0 kHz".
    if (!unit.empty()) {
      text += " " + unit;
    }
  }
  return text;
}

}  // namespace tarvo::pages
