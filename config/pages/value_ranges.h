#pragma once

// The ranges the pages print beside their numeric fields, and which values
// of a record lie outside them. Labels, unit texts and the numeric ranges
// come from the field table (config/device/field_table.h); a level's kHz
// ends come from the same level conversion its unit label prints, so a
// range can never say one thing and be checked as another.
// Nothing here refuses a value: the records keep what the user typed, and
// the pages only draw such a value red and ask before it is sent.
//
// Labels and unit texts are the German source texts in the translation
// context of the page that shows them; a level's unit label is in
// "PresetFields" (see preset_fields.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/device/field_table.h"
#include "config/device/records.h"
#include "config/pages/preset_fields.h"

namespace tarvo::pages {

using device::ValueRange;

enum class RangedRecord { kPreset, kDevice };

struct RangedField {
  RangedRecord record;
  const char* context;  // translation context of the page
  const char* field;    // object name of the page's edit field
  const char* group;    // the row name in front of the label where the label alone is ambiguous, else nullptr
  const char* label;    // the label's source text, mnemonic included
  // The unit text beside the field; nullptr for a level, whose label follows
  // the encoder's level unit (LevelUnitLabel with `scale`).
  const char* unit;
  LevelScale scale;
  int decimals;                 // as the page shows the value: 1, or 0 for whole seconds
  const device::FieldRow* row;  // the field table's row it is made from
};

// Every numeric field a page shows, page by page: the field table's rows
// with a page.
std::span<const RangedField> RangedFields();

// The unit text beside `field` for the encoder's level unit and sensitivity,
// and the translation context of its source.
UnitLabel UnitOf(const RangedField& field, const device::DeviceRecord& device);
const char* UnitContext(const RangedField& field);
// The range printed in that unit text.
std::optional<ValueRange> RangeOf(const RangedField& field, const device::DeviceRecord& device);

// A value as the page shows it (rounded to the field's decimals), tested
// against the field's range. A field without a range is never outside.
bool IsOutsideRange(const RangedField& field, double shown, const device::DeviceRecord& device);
// The same for the text of the field: read as the page stores it (","
// for ".", no number is 0).
bool IsTextOutsideRange(const RangedField& field, std::string_view text, const device::DeviceRecord& device);

// A unit label with its range ends filled in ("%1", "%2").
std::string FilledUnitText(const UnitLabel& unit);

struct OutOfRange {
  const RangedField* field;
  std::string value;  // as the page shows it: "775.0"
  UnitLabel unit;
  // The German line for a message: "maximaler Hub: 775.0 kHz ( 20 bis 100 kHz )".
  std::string line;
};

// The fields of `record` whose values lie outside their ranges, in page order.
std::vector<OutOfRange> FieldsOutOfRange(RangedRecord record, const device::PresetRecord& preset,
                                         const device::DeviceRecord& device);

}  // namespace tarvo::pages
