/*
 * Turns finished comparisons into text for diff and audit, as a table, a line or JSON, and returns
 * it without printing. FieldTexts is the common step: it flattens a comparison into one list,
 * shown fields first and hidden ones after. diff passes that list to DiffTable or DiffJson, while
 * the audit functions call FieldTexts themselves for each record. DiffTable depends on that order
 * and measures its columns by display width.
 */
#include "tools/tarvoctl/compare_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/pages/shown_fields.h"

namespace tarvo::ctl {
namespace {

constexpr std::string_view kHiddenHeading = "Nicht angezeigte Felder:";
constexpr std::string_view kColumnGap = "  ";

// The page may be null, and a std::string must not be built from a null pointer; the empty string
// stands for it until DiffJson writes null again.
FieldText TextOf(const compare::CompareRow& row, bool hidden) {
  return {row.page != nullptr ? std::string(row.page) : std::string(),
          compare::GermanLabel(row),
          row.key,
          pages::GermanText(row.left),
          pages::GermanText(row.right),
          row.differs,
          hidden};
}

// `cells` padded to `widths`, the last cell as it stands so no line ends
// in blanks.
std::string Row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    line += cells[column];
    if (column + 1 < cells.size()) {
      // Each width must be at least that of its cell, or the unsigned subtraction wraps round to a
      // huge count. A cell 4 wide in a column of 8 gets 4 blanks and then the gap.
      line += std::string(widths[column] - DisplayWidth(cells[column]), ' ');
      line += kColumnGap;
    }
  }
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();  // an empty last cell
  }
  return line + "\n";
}

// The name in the JSON: 0 gives "device", 3 gives "preset-3". RecordName gives the German one for
// the audit line.
std::string RecordKey(int preset) {
  return preset == 0 ? "device" : "preset-" + std::to_string(preset);
}

std::string RecordName(int preset) {
  return preset == 0 ? "Gerät" : "Preset-" + std::to_string(preset);
}

// Only 1 takes the singular; AuditFindings answers 0 with "OK" before it gets here.
std::string DifferenceCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " abweichendes Feld" : " abweichende Felder");
}

}  // namespace

std::vector<FieldText> FieldTexts(const compare::RecordComparison& comparison, bool every) {
  std::vector<FieldText> fields;
  // Shown before hidden is a rule for callers: DiffTable writes the hidden heading once, at the
  // first hidden field.
  for (const bool hidden : {false, true}) {
    for (const compare::CompareRow& row : hidden ? comparison.hidden : comparison.shown) {
      if (every || row.differs) {
        fields.push_back(TextOf(row, hidden));
      }
    }
  }
  return fields;
}

std::string DiffTable(const std::vector<FieldText>& fields, std::string_view left_name,
                      std::string_view right_name, bool mark) {
  // Without fields there is no heading either, so equal records print nothing, as with diff(1).
  if (fields.empty()) {
    return {};
  }
  // The sides as the command line named them: a file's path may hold any
  // bytes.
  const std::vector<std::string> heading{"Seite", "Feld", common::ShownName(left_name),
                                         common::ShownName(right_name)};
  std::vector<std::vector<std::string>> rows;
  rows.reserve(fields.size());
  for (const FieldText& field : fields) {
    rows.push_back({field.page, field.label, field.left, field.right});
  }
  // The hidden fields share the columns of the shown ones, so both parts
  // read as one table.
  std::vector<std::size_t> widths(heading.size(), 0);
  const auto widen = [&widths](const std::vector<std::string>& row) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], DisplayWidth(row[column]));
    }
  };
  // The heading has to be measured too: with labels of 3 at most, "Feld" would be wider than its
  // column and break Row's precondition.
  widen(heading);
  std::for_each(rows.begin(), rows.end(), widen);
  // The two blanks match the width of the "* " marks, which stand outside the columns Row knows.
  std::string table = (mark ? "  " : "") + Row(heading, widths);
  bool in_hidden = false;
  for (std::size_t index = 0; index < fields.size(); ++index) {
    if (fields[index].hidden && !in_hidden) {
      table += std::string(kHiddenHeading) + "\n";
      in_hidden = true;
    }
    if (mark) {
      table += fields[index].differs ? "* " : "  ";
    }
    table += Row(rows[index], widths);
  }
  return table;
}

// `same` comes separately because the list cannot tell: with --all it also holds equal fields.
std::string DiffJson(const std::vector<FieldText>& fields, bool same) {
  auto list = nlohmann::ordered_json::array();
  for (const FieldText& field : fields) {
    nlohmann::ordered_json object;
    object["page"] = field.page.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(field.page);
    object["label"] = field.label;
    object["key"] = field.key;
    object["a"] = field.left;
    object["b"] = field.right;
    object["differs"] = field.differs;
    object["hidden"] = field.hidden;
    list.push_back(std::move(object));
  }
  nlohmann::ordered_json document;
  document["same"] = same;
  document["fields"] = std::move(list);
  // By default dump throws on a string that is not valid UTF-8, so the texts put in must be.
  return document.dump(2) + "\n";
}

std::string AuditFindings(const EncoderAudit& audit) {
  if (audit.failure) {
    return {};
  }
  std::string line;
  // Hidden differences do not take away the "OK": two of them alone give "OK; dazu 2 nicht
  // angezeigte".
  if (audit.Differing() == 0) {
    line += "OK";
  } else {
    line += DifferenceCount(audit.Differing()) + ": ";
    // Empty before the first finding and "; " after it, so no separator follows the count's colon.
    std::string separator;
    for (const RecordAudit& record : audit.records) {
      if (record.file_missing) {
        line += separator + RecordName(record.preset) + ": Datei fehlt";
        separator = "; ";
        // A record without a file has no fields to list, so its one finding stands for all of
        // them.
        continue;
      }
      for (const FieldText& field : FieldTexts(record.comparison, false)) {
        if (!field.hidden) {
          line += separator + RecordName(record.preset) + " " + field.label + ": Datei " + field.left +
                  ", Encoder " + field.right;
          separator = "; ";
        }
      }
    }
  }
  if (const std::size_t hidden = audit.HiddenDiffering(); hidden != 0) {
    line += "; dazu " + std::to_string(hidden) + " nicht angezeigte";
  }
  return line;
}

// Empty for a failure, without even a line end, so AuditCommand can join the lines untested.
std::string AuditLine(const EncoderAudit& audit) {
  if (audit.failure) {
    return {};
  }
  return common::ShownName(audit.encoder) + ": " + AuditFindings(audit) + "\n";
}

std::string AuditJson(const std::vector<EncoderAudit>& audits) {
  auto array = nlohmann::ordered_json::array();
  for (const EncoderAudit& audit : audits) {
    nlohmann::ordered_json object;
    object["encoder"] = common::ShownName(audit.encoder);
    object["ok"] = audit.Matches();
    object["error"] =
        audit.failure ? nlohmann::ordered_json(common::ShownName(*audit.failure)) : nlohmann::ordered_json();
    // Null for a failed encoder, to keep "not known" apart from 0 differences.
    object["differing"] =
        audit.failure ? nlohmann::ordered_json() : nlohmann::ordered_json(audit.Differing());
    auto fields = nlohmann::ordered_json::array();
    for (const RecordAudit& record : audit.records) {
      if (record.file_missing) {
        // A missing file takes the form of a field with the same six names, null where there is no
        // value, so a reader needs no second layout.
        fields.push_back({{"record", RecordKey(record.preset)},
                          {"label", "Datei fehlt"},
                          {"key", nullptr},
                          {"file", nullptr},
                          {"encoder", nullptr},
                          {"hidden", false}});
        continue;
      }
      // Hidden differences are listed here with their flag, whereas the audit line only counts
      // them.
      for (const FieldText& field : FieldTexts(record.comparison, false)) {
        fields.push_back({{"record", RecordKey(record.preset)},
                          {"label", field.label},
                          {"key", field.key},
                          {"file", field.left},
                          {"encoder", field.right},
                          {"hidden", field.hidden}});
      }
    }
    object["fields"] = std::move(fields);
    array.push_back(std::move(object));
  }
  return array.dump(2) + "\n";
}

}  // namespace tarvo::ctl
