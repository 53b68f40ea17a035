#include "config/pages/value_ranges.h"

#include <algorithm>
#include <array>

#include "config/device/level.h"
#include "config/device/real_value.h"

namespace tarvo::pages {
namespace {

using device::DeviceRecord;
using device::PresetRecord;

std::vector<RangedField> MakeRangedFields() {
  std::vector<RangedField> fields;
  for (const device::FieldRow& row : device::FieldTable()) {
    if (!row.on_page) {
      continue;
    }
    fields.push_back(
        {row.record == device::FieldRecord::kPreset ? RangedRecord::kPreset : RangedRecord::kDevice,
         row.context, row.object, row.group, row.label, row.unit, row.scale, row.decimals, &row});
  }
  return fields;
}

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

std::span<const RangedField> RangedFields() {
  static const std::vector<RangedField> fields = MakeRangedFields();
  return fields;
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
  return device::ShownRange(*field.row, device);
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
  for (const RangedField& field : RangedFields()) {
    if (field.record != record) {
      continue;
    }
    const double shown = device::ShownValue(*field.row, preset, device);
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
