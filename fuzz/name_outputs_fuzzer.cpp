// Folder names are whatever bytes another machine or a colleague put there.
// Every output that shows them stays valid for its reader: tarvoctl's text
// (UTF-8), JSON (parses, names as shown), plugin output (no "|" before the
// performance data, one line per encoder, labels quoted), metrics (a strict
// reading of the exposition format) and the overview's CSV (no cell a
// spreadsheet would run).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "config/overview/overview_model.h"
#include "tests/tools/tarvoctl/exposition_format.h"
#include "tools/tarvoctl/check_text.h"
#include "tools/tarvoctl/clock_text.h"
#include "tools/tarvoctl/compare_text.h"
#include "tools/tarvoctl/prometheus_text.h"

namespace {

using tarvo::test_support::IsUtf8;

void Require(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

// The names of the input: pieces between NUL bytes, taken in pairs as
// location and encoder.
std::vector<std::pair<std::string, std::string>> Encoders(std::string_view data) {
  std::vector<std::string> pieces;
  while (pieces.size() < 8) {
    const size_t end = data.find('\0');
    pieces.emplace_back(data.substr(0, end));
    if (end == std::string_view::npos) {
      break;
    }
    data.remove_prefix(end + 1);
  }
  std::vector<std::pair<std::string, std::string>> encoders;
  for (size_t at = 0; at < pieces.size(); at += 2) {
    encoders.emplace_back(pieces[at], at + 1 < pieces.size() ? pieces[at + 1] : "E1");
  }
  return encoders;
}

void CheckShownName(const std::string& bytes) {
  const std::string shown = tarvo::common::ShownName(bytes);
  Require(IsUtf8(shown));
  Require(tarvo::common::ShownName(shown) == shown);
  Require(!IsUtf8(bytes) || shown == bytes);
}

// The plugin output: the lines before the performance data hold no "|",
// one summary line and one per encoder; the performance data is a row of
// 'label'=value items whose labels hold no "=" and only doubled quotes.
void CheckPlugin(const std::string& text, size_t encoders) {
  Require(IsUtf8(text));
  const size_t perf = text.find("\n|");
  const std::string_view lines =
      std::string_view(text).substr(0, perf == std::string::npos ? text.size() : perf + 1);
  Require(lines.find('|') == std::string_view::npos);
  size_t count = 0;
  for (const char c : lines) {
    count += c == '\n' ? 1 : 0;
  }
  Require(count == encoders + 1);
  if (perf == std::string::npos) {
    return;
  }
  std::string_view data = std::string_view(text).substr(perf + 2);
  Require(!data.empty() && data.back() == '\n' && data.find('\n') == data.size() - 1);
  data.remove_suffix(1);
  while (!data.empty()) {
    Require(data.starts_with(" '"));
    data.remove_prefix(2);
    for (;;) {
      Require(!data.empty() && data.front() != '=');
      if (data.starts_with("''")) {
        data.remove_prefix(2);
      } else if (data.front() == '\'') {
        data.remove_prefix(1);
        break;
      } else {
        data.remove_prefix(1);
      }
    }
    Require(data.starts_with("="));
    const size_t end = data.find(' ');
    const std::string_view value = data.substr(1, end == std::string_view::npos ? end : end - 1);
    Require(!value.empty() && value.find_first_of("'=") == std::string_view::npos);
    data.remove_prefix(end == std::string_view::npos ? data.size() : end);
  }
}

// One label value after its opening quote up to its closing one: only the
// three escapes, UTF-8 throughout. Answers what follows the closing quote.
std::string_view LabelValue(std::string_view line, std::string& value) {
  value.clear();
  for (;;) {
    Require(!line.empty() && line.front() != '\n');
    const char c = line.front();
    line.remove_prefix(1);
    if (c == '"') {
      break;
    }
    if (c == '\\') {
      Require(!line.empty() && (line.front() == '\\' || line.front() == '"' || line.front() == 'n'));
      line.remove_prefix(1);
    }
    value += c;
  }
  Require(IsUtf8(value));
  return line;
}

void CheckMetrics(const std::string& text) {
  Require(IsUtf8(text));
  std::set<std::string> series;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    Require(end != std::string::npos);
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.starts_with("#")) {
      continue;
    }
    const size_t brace = line.find('{');
    Require(brace != std::string_view::npos);
    const std::string name(line.substr(0, brace));
    line.remove_prefix(brace + 1);
    std::string location;
    std::string encoder;
    Require(line.starts_with("location=\""));
    line = LabelValue(line.substr(10), location);
    Require(line.starts_with(",encoder=\""));
    line = LabelValue(line.substr(10), encoder);
    Require(line.starts_with("} ") && line.size() > 2);
    // The collector refuses a file that has a series twice.
    Require(series.insert(name + '\n' + location + '\n' + encoder).second);
  }
}

bool IsPlainNumber(std::string_view cell) {
  if (!cell.empty() && (cell.front() == '+' || cell.front() == '-')) {
    cell.remove_prefix(1);
  }
  return !cell.empty() && cell.find_first_not_of("0123456789.,") == std::string_view::npos;
}

// The CSV of rows of two cells read back cell by cell (RFC 4180): each cell
// as given, or, where a spreadsheet would run it, behind an apostrophe.
void CheckCsv(const std::string& csv, const std::vector<std::string>& cells) {
  std::string_view rest = csv;
  const size_t header = rest.find("\r\n");
  Require(header != std::string_view::npos);
  rest.remove_prefix(header + 2);
  for (size_t index = 0; index < cells.size(); ++index) {
    std::string read;
    if (rest.starts_with("\"")) {
      rest.remove_prefix(1);
      for (;;) {
        Require(!rest.empty());
        if (rest.starts_with("\"\"")) {
          read += '"';
          rest.remove_prefix(2);
        } else if (rest.front() == '"') {
          rest.remove_prefix(1);
          break;
        } else {
          read += rest.front();
          rest.remove_prefix(1);
        }
      }
    } else {
      const size_t end = rest.find_first_of(",\r\n\"");
      Require(end != std::string_view::npos && rest[end] != '"');
      read = rest.substr(0, end);
      rest.remove_prefix(end);
    }
    const bool ends_row = index % 2 == 1;  // location, encoder
    Require(rest.starts_with(ends_row ? "\r\n" : ","));
    rest.remove_prefix(ends_row ? 2 : 1);
    const bool runs =
        !read.empty() && std::string_view("=+-@\t\r").find(read.front()) != std::string_view::npos;
    Require(!runs || IsPlainNumber(read));
    Require(read == cells[index] || read == "'" + cells[index]);
  }
  Require(rest.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::ctl;
  const auto encoders = Encoders(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<ClockTableRow> clocks;
  std::vector<EncoderAudit> audits;
  std::vector<EncoderFinding> findings;
  std::vector<EncoderMetrics> metrics;
  std::vector<std::string> cells;
  for (size_t index = 0; index < encoders.size(); ++index) {
    const auto& [location, encoder] = encoders[index];
    CheckShownName(location);
    CheckShownName(encoder);
    const std::string name = location + "/" + encoder;
    const bool fails = index % 2 == 1;
    // A failure's message quotes the folder's path, as the unreadable
    // connection file's does.
    const std::string message = "Datei '" + name + "/tcp.txt' kann nicht geöffnet werden!";
    ClockTableRow& clock = clocks.emplace_back();
    clock.encoder = name;
    if (fails) {
      clock.failure = message;
    } else {
      clock.clock = tarvo::device::ClockValues{24, 3, 1, 12, 0, 0, 0};
      clock.drift = static_cast<long long>(index);
    }
    EncoderAudit& audit = audits.emplace_back();
    audit.encoder = name;
    if (fails) {
      audit.failure = message;
    }
    EncoderFinding& finding = findings.emplace_back();
    finding.name = name;
    if (fails) {
      finding.failure = message;
    } else {
      finding.drift = static_cast<long long>(index) * 40;
      finding.audited = true;
    }
    metrics.push_back({location, encoder, !fails, finding.drift, std::nullopt});
    cells.push_back(tarvo::common::ShownName(location));
    cells.push_back(tarvo::common::ShownName(encoder));
  }

  Require(IsUtf8(ClockTableText(clocks)));
  const auto clock_json = nlohmann::json::parse(ClockTableJson(clocks));
  const auto audit_json = nlohmann::json::parse(AuditJson(audits));
  for (size_t index = 0; index < encoders.size(); ++index) {
    const std::string shown = tarvo::common::ShownName(encoders[index].first + "/" + encoders[index].second);
    Require(clock_json.at(index).at("encoder") == shown);
    Require(audit_json.at(index).at("encoder") == shown);
    Require(IsUtf8(AuditLine(audits[index])));
  }
  CheckPlugin(FormatCheck(findings, {}).text, findings.size());
  CheckMetrics(PrometheusText(metrics, 1700000000));
  std::vector<std::vector<std::string>> rows;
  for (size_t at = 0; at < cells.size(); at += 2) {
    rows.push_back({cells[at], cells[at + 1]});
  }
  CheckCsv(tarvo::overview::ToCsv({"Standort", "Encoder"}, rows), cells);
  return 0;
}
