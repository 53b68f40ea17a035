#pragma once

// Every field of the two records as the pages show it: on which page, under
// which label, and its value as text (numbers with the page's decimals and
// unit, list entries by their text, flags as the buttons read). Comparing
// settings and printing them by name both go through this one table, so a
// value never reads differently from what the pages show.
//
// Texts are German source texts with their translation context; a context
// of nullptr means the text is shown as it stands in every language (the
// numbers, and the German-only correction value page).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/device/records.h"
#include "config/pages/preset_fields.h"

namespace tarvo::pages {

// One value as its page shows it.
struct ShownValue {
  // A number as the page formats it, or the source text of a list entry or
  // button; "%1" in it stands for `argument`.
  std::string text;
  const char* text_context = nullptr;
  std::string argument;
  // A number's unit text, whose short form ("kHz" of "kHz ( 20 bis 100 kHz )")
  // goes beside the value.
  std::optional<UnitLabel> unit;
  const char* unit_context = nullptr;

  bool operator==(const ShownValue& other) const;
};

enum class ShownRecord { kPreset, kDevice };

struct ShownField {
  ShownRecord record;
  const char* context;  // the page's translation context
  const char* page;     // the page's title
  const char* group;    // the row name in front of an ambiguous label ("Digital:"), else nullptr
  const char* label;    // the label's source text, mnemonic included
  const char* label_context;
  std::string_view field;  // the record field's name ("MaxDeviation")
  std::size_t element;     // within CorrectionValues, else 0
  // `element` is the field's own: its row of the correction values.
  ShownValue (*show)(const device::PresetRecord&, const device::DeviceRecord&, std::size_t element);
};

// The fields the pages show, page by page in the order of the property
// sheet, top to bottom within a page. The correction values (service mode)
// come last.
std::span<const ShownField> ShownFields();
// Fields that travel in a record without a page showing them: the two
// switch-over delays of a preset. Reserved bytes are no fields and not here.
std::span<const ShownField> HiddenFields();

// The part of a unit text before its range: "kHz ( 20 bis 100 kHz )" gives
// "kHz", "Sekunden ( 1s bis 600 s )" gives "Sekunden".
std::string ShortUnit(std::string_view unit_text);
// A label as a reader names it: mnemonic and colon gone, the group in
// front ("Digital Pegel").
std::string PlainLabel(const char* group, const char* label);
// The German text of a value: "75.0 kHz", "Sinus", "7 (unbekannt)".
std::string GermanText(const ShownValue& value);

}  // namespace tarvo::pages
