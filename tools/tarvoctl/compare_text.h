// The differences of records as tarvoctl prints them: diff's table and JSON,
// and audit's line and JSON per encoder. Plain functions of the comparisons,
// so every layout can be checked without an encoder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "config/compare/record_diff.h"
#include "config/fleet/encoder_audit.h"

namespace tarvo::ctl {

using common::DisplayWidth;

// One field of a comparison in German words.
struct FieldText {
  std::string page;  // the page's title; empty for reserved bytes
  std::string label;
  std::string key;
  std::string left;
  std::string right;
  bool differs = false;
  bool hidden = false;
};

// The shown fields, then the hidden ones; with `every` all of them, else only
// those that differ.
std::vector<FieldText> FieldTexts(const compare::RecordComparison& comparison, bool every);

// The fields as a table of Seite, Feld and the two sides named `left_name`
// and `right_name`, columns aligned by display width; the hidden fields
// follow under "Nicht angezeigte Felder:". With `mark`, every row starts
// with "* " when its field differs and two blanks when not. Empty when there
// are no fields.
std::string DiffTable(const std::vector<FieldText>& fields, std::string_view left_name,
                      std::string_view right_name, bool mark);

// {"same": ..., "fields": [{"page", "label", "key", "a", "b", "differs", "hidden"}]};
// the page is null for reserved bytes.
std::string DiffJson(const std::vector<FieldText>& fields, bool same);

using fleet::EncoderAudit;
using fleet::RecordAudit;

// "Hochberg/Enc1: OK" (the name as common::ShownName shows it), or "Hochberg/Enc1: 2 abweichende Felder:
// Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder 70.0 kHz; Gerät Sprache: ...", with
// "; dazu N nicht angezeigte" when hidden fields differ too; a line end
// after it. Failed encoders have no line here: their message goes to stderr.
std::string AuditLine(const EncoderAudit& audit);

// What AuditLine says after the encoder's name and before the line end;
// empty for a failed encoder.
std::string AuditFindings(const EncoderAudit& audit);

// Every encoder as a JSON array: {"encoder", "ok", "error", "differing",
// "fields": [{"record", "label", "key", "file", "encoder", "hidden"}]}.
std::string AuditJson(const std::vector<EncoderAudit>& audits);

}  // namespace tarvo::ctl
