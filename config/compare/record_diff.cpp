/*
 * Turns two records into rows that say, field by field, what each side shows and whether the two
 * differ. The field tables of the pages drive it: each entry of the matching record kind renders
 * both records through its own show function, and FieldRow compares the results. AddReserved then
 * compares the reserved byte ranges raw and lists them as hex. The difference counts are taken
 * from the finished rows on each call, not stored.
 */
#include "config/compare/record_diff.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "config/pages/page_contexts.h"

namespace tarvo::compare {
namespace {

using device::DeviceRecord;
using device::PresetRecord;

constexpr const char* kContext = "tarvo::compare::RecordDiff";
// The macro only marks the text for translation and yields it unchanged. Its context must match
// kContext, which the row carries along for the later lookup.
constexpr const char* kReservedLabel =
    QT_TRANSLATE_NOOP("tarvo::compare::RecordDiff", "Reserviert (Bytes %1)");

std::string KeyOf(const pages::ShownField& field) {
  std::string key(field.field);
  if (field.field == "CorrectionValues") {
    key += "[" + std::to_string(field.element) + "]";
  }
  return key;
}

CompareRow FieldRow(const pages::ShownField& field, pages::ShownValue left, pages::ShownValue right) {
  CompareRow row;
  row.page = field.page;
  row.page_context = field.context;
  row.group = field.group;
  row.label = field.label;
  row.label_context = field.label_context;
  row.key = KeyOf(field);
  // Must be worked out before the two moves below, after which left and right can no longer be
  // relied on.
  row.differs = !(left == right);
  row.left = std::move(left);
  row.right = std::move(right);
  return row;
}

std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    // A blank goes before every byte but the first: 0x0A, 0xFF gives "0A FF".
    text += (text.empty() ? "" : " ") + std::string(digits);
  }
  return text;
}

// Both arrays have the same N, so one range cuts equally long pieces from each and std::equal
// needs no second end. A range must lie inside N and hold at least one byte: its last byte is
// offset + size - 1, so offset 4 with size 4 reads 4-7.
template <std::size_t N, std::size_t R>
void AddReserved(const std::array<uint8_t, N>& left, const std::array<uint8_t, N>& right,
                 const std::array<device::ByteRange, R>& ranges, std::vector<CompareRow>& rows) {
  for (const device::ByteRange& range : ranges) {
    const auto left_bytes = std::span(left).subspan(range.offset, range.size);
    const auto right_bytes = std::span(right).subspan(range.offset, range.size);
    CompareRow row;
    row.label = kReservedLabel;
    row.label_context = kContext;
    const std::string span =
        std::to_string(range.offset) + "-" + std::to_string(range.offset + range.size - 1);
    row.label_argument = span;
    row.key = "Reserved[" + std::to_string(range.offset) + ".." +
              std::to_string(range.offset + range.size - 1) + "]";
    row.left.text = Hex(left_bytes);
    row.right.text = Hex(right_bytes);
    row.differs = !std::equal(left_bytes.begin(), left_bytes.end(), right_bytes.begin());
    rows.push_back(std::move(row));
  }
}

}  // namespace

std::size_t RecordComparison::ShownDifferences() const {
  return static_cast<std::size_t>(
      std::count_if(shown.begin(), shown.end(), [](const auto& r) { return r.differs; }));
}

std::size_t RecordComparison::HiddenDifferences() const {
  return static_cast<std::size_t>(
      std::count_if(hidden.begin(), hidden.end(), [](const auto& r) { return r.differs; }));
}

RecordComparison ComparePresets(const PresetRecord& left, const PresetRecord& right,
                                const DeviceRecord& shown_with) {
  RecordComparison comparison;
  for (const pages::ShownField& field : pages::ShownFields()) {
    if (field.record == pages::ShownRecord::kPreset) {
      comparison.shown.push_back(FieldRow(field, field.show(left, shown_with, field.element),
                                          field.show(right, shown_with, field.element)));
    }
  }
  for (const pages::ShownField& field : pages::HiddenFields()) {
    if (field.record == pages::ShownRecord::kPreset) {
      comparison.hidden.push_back(FieldRow(field, field.show(left, shown_with, field.element),
                                           field.show(right, shown_with, field.element)));
    }
  }
  AddReserved(left.ToBytes(), right.ToBytes(), device::kPresetReserved, comparison.hidden);
  return comparison;
}

RecordComparison CompareDevices(const DeviceRecord& left, const DeviceRecord& right) {
  RecordComparison comparison;
  // show takes a preset as well; the same default one serves both sides, so a difference can only
  // come from the device records.
  const PresetRecord none{};
  for (const pages::ShownField& field : pages::ShownFields()) {
    if (field.record == pages::ShownRecord::kDevice) {
      comparison.shown.push_back(
          FieldRow(field, field.show(none, left, field.element), field.show(none, right, field.element)));
    }
  }
  AddReserved(left.ToBytes(), right.ToBytes(), device::kDeviceReserved, comparison.hidden);
  return comparison;
}

std::string GermanLabel(const CompareRow& row) {
  std::string label = pages::PlainLabel(row.group, row.label);
  // Only the first "%1" is replaced; a label without one is returned as PlainLabel gave it.
  if (const std::size_t at = label.find("%1"); at != std::string::npos) {
    label.replace(at, 2, row.label_argument);
  }
  return label;
}

}  // namespace tarvo::compare
