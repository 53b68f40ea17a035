#pragma once

// The difference of two preset records or two device records, field by
// field as the pages show them: a value counts as changed only when the page
// would show it differently (same rounding, same list text). Fields no page
// shows and the reserved bytes are compared too and kept apart, since a
// difference there changes nothing a user sees but is still a difference in
// what the encoder holds.
//
// The preset number is not compared: it is the record's address (taken from
// the file name), not one of its settings.

#include <cstddef>
#include <string>
#include <vector>

#include "config/device/records.h"
#include "config/pages/shown_fields.h"

namespace tarvo::compare {

struct CompareRow {
  // Where a page shows the field; the page is nullptr for reserved bytes.
  const char* page = nullptr;
  const char* page_context = nullptr;
  const char* group = nullptr;
  const char* label = nullptr;  // source text; "%1" in it stands for label_argument
  const char* label_context = nullptr;
  std::string label_argument;
  // The record field's name for scripts ("MaxDeviation", "CorrectionValues[3]",
  // "Reserved[4..7]").
  std::string key;
  pages::ShownValue left;
  pages::ShownValue right;
  bool differs = false;
};

struct RecordComparison {
  std::vector<CompareRow> shown;   // every field a page shows, in page order
  std::vector<CompareRow> hidden;  // hidden fields, then the reserved byte ranges

  std::size_t ShownDifferences() const;
  std::size_t HiddenDifferences() const;
  // Every field a page shows is equal (hidden differences do not count).
  bool Same() const { return ShownDifferences() == 0; }
};

// Both presets are shown as the pages would with `shown_with` as the
// encoder's settings (its level unit and sensitivity).
RecordComparison ComparePresets(const device::PresetRecord& left, const device::PresetRecord& right,
                                const device::DeviceRecord& shown_with);
RecordComparison CompareDevices(const device::DeviceRecord& left, const device::DeviceRecord& right);

// "maximaler Hub", "Digital Pegel", "Reserviert (Bytes 4-7)".
std::string GermanLabel(const CompareRow& row);

}  // namespace tarvo::compare
