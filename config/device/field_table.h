#pragma once

// One row per numeric record field a person reads or types: where it sits in
// the record and how it travels (through the record's field row and the
// operation's step), its label and unit text, the decimals it is shown with
// and its range as numbers. The pages' unit texts and range marks, the range
// checks before a send, the compare, the decode and "--set" all take a field
// from here, so a range can never be printed as one thing and checked as
// another.
//
// Labels and unit texts are German source texts in the translation context
// of the page that shows them (QT_TRANSLATE_NOOP); the windows translate
// them, and the English catalogue states the same ranges.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/device/operation_tables.h"
#include "config/device/records.h"

namespace tarvo::device {

enum class FieldRecord { kPreset, kDevice };

// How a level's range follows the encoder's level unit.
enum class LevelScale {
  kFull,   // input and test tone levels: -18 to +18 dBu
  kPilot,  // pilot level: -18 to -6.1 dBu
};

// How the page shows what the record keeps.
enum class FieldDisplay {
  kAsKept,           // in the unit it is kept in
  kLevel,            // kept in kHz, shown in the encoder's level unit
  kSingleLevel,      // as kLevel, from single precision as the encoder keeps it
  kAnalogThreshold,  // kept in kHz, shown in dBu whatever the level unit
};

struct ValueRange {
  double low = 0.0;
  double high = 0.0;
  // Both ends belong to the range; NaN belongs to none.
  bool Contains(double value) const;
};

struct FieldRow {
  FieldRecord record;
  std::string_view name;  // the record field's name ("MaxDeviation")
  const char* context;    // translation context of the page
  const char* object;     // object name of the page's edit field
  const char* group;      // the row name in front of an ambiguous label ("Digital:"), else nullptr
  const char* label;      // the label's source text, mnemonic included
  // The unit text beside the field, its range spelled as `range`; nullptr
  // for a level, whose unit label follows the encoder's level unit.
  const char* unit;
  int decimals;  // as the page shows the value
  // As a typed value is stored: the input level keeps two decimals of the
  // shown unit, every other number as many as it is shown with.
  int stored_decimals;
  FieldDisplay display;
  LevelScale scale;  // levels only
  // In the shown unit; a level's in dBu, its kHz ends follow the sensitivity.
  ValueRange range;
  // False for the switch-over delays: they travel in the record, no page
  // shows them and nothing checks them.
  bool on_page = true;
};

// Every numeric field, page by page in the order of the property sheet, top
// to bottom within a page; the fields no page shows last.
std::span<const FieldRow> FieldTable();
// The row of the field `name`, or nullptr.
const FieldRow* FindFieldRow(std::string_view name);

// Where the row's field sits in its record, and the step that carries it to
// and from the encoder (nullptr where no step does).
const PresetField* PresetFieldOf(const FieldRow& row);
const DeviceField* DeviceFieldOf(const FieldRow& row);
const PresetStep* PresetStepOf(const FieldRow& row);
const DeviceStep* DeviceStepOf(const FieldRow& row);

// The value as the page shows it, before rounding to the row's decimals.
double ShownValue(const FieldRow& row, const PresetRecord& preset, const DeviceRecord& device);
// The short unit of the shown value: "kHz", "dBu", "Sekunden".
std::string ShownUnit(const FieldRow& row, const DeviceRecord& device);
// The range in the shown unit: a level's ends in kHz are the ones its unit
// label prints (one decimal) at the encoder's sensitivity.
ValueRange ShownRange(const FieldRow& row, const DeviceRecord& device);
// A shown value, rounded to the row's decimals, against ShownRange.
bool IsOutside(const FieldRow& row, double shown, const DeviceRecord& device);

struct FieldOutside {
  const FieldRow* row;
  double shown;
  // "MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz"
  std::string line;
};

// The on-page fields of `record` outside their ranges, in page order. With
// `device` unknown (a preset sent on its own) the levels, whose kHz ends
// follow the encoder's sensitivity, are left out.
std::vector<FieldOutside> FieldsOutside(FieldRecord record, const PresetRecord& preset,
                                        const std::optional<DeviceRecord>& device);

}  // namespace tarvo::device
