/*
 * Builds the rows of the fleet table and answers what the table asks of them: counts, problems,
 * filter, sort order and CSV text. MakeRows creates a row with its encoder and connection, and
 * FillPlans adds what the encoder's plan file says. The remaining values are optional and may be
 * empty; an empty one means unknown, which counts neither as a problem nor as a difference. Apart
 * from FillPlans, which reads plan files and rewrites the plan fields, the functions leave the
 * rows they are given unchanged.
 */
#include "config/overview/overview_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/text.h"
#include "config/fleet/fleet_clock.h"
#include "config/pages/page_rules.h"

namespace tarvo::overview {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Folds byte by byte; the lambda takes unsigned char because tolower is undefined for negative
  // values, which bytes above 127 would be in a signed char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Rows without a value go after every row with one, in either direction.
template <typename T>
int CompareOptional(const std::optional<T>& left, const std::optional<T>& right) {
  if (!left || !right) {
    // Two empty values compare as equal, which Less needs to remain a valid order for sorting.
    return left ? -1 : (right ? 1 : 0);
  }
  return *left < *right ? -1 : (*right < *left ? 1 : 0);
}

int CompareText(const std::string& left, const std::string& right) {
  const std::string a = Lower(left);
  const std::string b = Lower(right);
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::optional<long long> ClockKey(const std::optional<device::ClockValues>& clock) {
  if (!clock) {
    return std::nullopt;
  }
  const device::ClockValues& c = *clock;
  // Two-digit years: 70 to 99 are the 1900s, as the clock page reads them.
  const long long year = c.Year < 70 ? 2000 + c.Year : 1900 + c.Year;
  // A key for ordering only, not a count of seconds. Each factor exceeds the largest value of its
  // field, so a later date always gets the larger key: up to the day, 29 February 2024 gives
  // 842077 and 1 March 842081. The long long year keeps the whole sum in 64 bits.
  return ((((year * 13 + c.Month) * 32 + c.Day) * 24 + c.Hour) * 60 + c.Minute) * 60 + c.Second;
}

std::optional<long long> Magnitude(const std::optional<long long>& drift) {
  if (!drift) {
    return std::nullopt;
  }
  return std::llabs(*drift);
}

// A number as it stands ("-5", "+12", "3.5"), which a spreadsheet reads as
// that number and never as a formula.
bool IsPlainNumber(std::string_view cell) {
  if (!cell.empty() && (cell.front() == '+' || cell.front() == '-')) {
    cell.remove_prefix(1);
  }
  // Splits at the first point or comma only. In "1.234.5" the fraction is "234.5", which is not
  // all digits, so the cell is no plain number; "-" and ".5" fail for want of digits before the
  // point.
  const std::size_t point = cell.find_first_of(".,");
  const std::string_view whole = cell.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : cell.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(whole) && (point == std::string_view::npos || digits(fraction));
}

// Spreadsheet programs run a cell that starts with one of these as a formula,
// from a CSV file too; a location's name is whatever a colleague typed.
bool RunsAsFormula(const std::string& cell) {
  // The number test matters for cells with a sign: "-5" stays a number, while "-5+A1" is treated
  // as a formula.
  return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos &&
         !IsPlainNumber(cell);
}

std::string CsvCell(const std::string& cell) {
  // As spreadsheet programs advise: a leading apostrophe makes it text, and
  // the quotes keep the cell whole whatever follows.
  const bool formula = RunsAsFormula(cell);
  if (!formula && cell.find_first_of(",\"\r\n") == std::string::npos) {
    return cell;
  }
  // A quote inside the cell is doubled, as CSV requires, so =A1"x is written as "'=A1""x".
  std::string quoted = formula ? "\"'" : "\"";
  for (const char c : cell) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

}  // namespace

std::string ConnectionText(const fleet::FleetEncoder& encoder) {
  // An unreadable connection gives an empty text, so default or partial settings are not shown as
  // if they were real.
  if (encoder.connection_unreadable) {
    return {};
  }
  if (encoder.settings.UsesTcp()) {
    return encoder.settings.IpAddress + ":" + encoder.settings.TcpPort;
  }
  return encoder.settings.PortName;
}

std::vector<OverviewRow> MakeRows(const std::vector<fleet::FleetEncoder>& fleet) {
  std::vector<OverviewRow> rows;
  rows.reserve(fleet.size());
  for (const fleet::FleetEncoder& encoder : fleet) {
    OverviewRow& row = rows.emplace_back();
    row.encoder = encoder;
    row.connection = ConnectionText(encoder);
  }
  return rows;
}

std::vector<DifferingField> DifferingFields(const fleet::EncoderAudit& audit) {
  std::vector<DifferingField> fields;
  for (const fleet::RecordAudit& record : audit.records) {
    if (record.file_missing) {
      // A missing file yields one entry with an empty row for the whole record, as there are no
      // fields to compare.
      fields.push_back({record.preset, true, {}});
      continue;
    }
    for (const compare::CompareRow& row : record.comparison.shown) {
      if (row.differs) {
        fields.push_back({record.preset, false, row});
      }
    }
  }
  return fields;
}

RunCounts CountRun(const std::vector<OverviewRow>& rows, const std::vector<std::size_t>& run_rows) {
  RunCounts counts;
  // Each index adds to exactly one counter, so the counters sum to the size of run_rows. An index
  // outside rows makes at() throw.
  for (const std::size_t index : run_rows) {
    const OverviewRow& row = rows.at(index);
    switch (row.state) {
      case RowState::kOk:
        // The conditional picks the counter to raise. A finished row whose differences are unknown
        // counts as ok.
        ++(row.differing && *row.differing > 0 ? counts.differing : counts.ok);
        break;
      case RowState::kFailed:
        ++counts.failed;
        break;
      case RowState::kIdle:
      case RowState::kWaiting:
      case RowState::kRunning:
      case RowState::kNotRefreshed:
        ++counts.not_started;
        break;
    }
  }
  return counts;
}

std::string IsoClockText(const device::ClockValues& clock) {
  // Zero-padded fields make the texts sort by time; no zone is appended, since the clock values
  // carry none.
  char text[40] = {};
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", pages::FullYear(clock.Year), clock.Month,
                clock.Day, clock.Hour, clock.Minute, clock.Second);
  return text;
}

bool IsProblem(const OverviewRow& row, long long drift_limit_seconds) {
  return row.state == RowState::kFailed ||
         (row.drift_seconds && std::llabs(*row.drift_seconds) > drift_limit_seconds) ||
         (row.differing && *row.differing > 0) || OffPlan(row);
}

bool OffPlan(const OverviewRow& row) {
  // Both presets must be known; without a plan, or before the active preset has been read, a row
  // is not off plan.
  return row.active_preset && row.planned_preset && *row.active_preset != *row.planned_preset;
}

void FillPlans(std::vector<OverviewRow>& rows, const database::LocationDatabase& db, std::int64_t utc_minute,
               const schedule::ZoneOffset& zone) {
  for (OverviewRow& row : rows) {
    // Cleared first, so a row whose plan has been removed or become unreadable does not keep
    // results of an earlier call.
    row.planned_preset.reset();
    row.next_switch_minute.reset();
    row.next_switch.clear();
    const auto folder = db.EncoderFolder(row.encoder.ref);
    const auto parsed = folder ? schedule::ReadPlanFile(*folder) : std::nullopt;
    // A plan that cannot be read plans nothing; schedule apply names its lines.
    if (!parsed || !parsed->errors.empty()) {
      continue;
    }
    const schedule::Plan& plan = parsed->plan;
    // Due entry and next switch are looked up separately, because a plan may have one without the
    // other.
    if (const auto due = schedule::DueEntry(plan, utc_minute, zone)) {
      row.planned_preset = plan.entries[due->entry].preset;
    }
    if (const auto next = schedule::NextSwitch(plan, utc_minute, zone)) {
      // The UTC minute is kept beside the local text because sorting uses it; the text is for
      // display.
      row.next_switch_minute = next->utc_minute;
      row.next_switch = schedule::LocalMinuteText(schedule::ToLocal(next->utc_minute, zone)) + " → " +
                        std::to_string(plan.entries[next->entry].preset);
    }
  }
}

bool Matches(const OverviewRow& row, std::string_view filter) {
  if (filter.empty()) {
    return true;
  }
  // The names as the table shows them, so what the user sees can be typed.
  const std::string wanted = Lower(filter);
  // Either name may contain the wanted text anywhere, and both sides are folded to lower case
  // first.
  return Lower(common::ShownName(row.encoder.ref.location)).find(wanted) != std::string::npos ||
         Lower(common::ShownName(row.encoder.ref.encoder)).find(wanted) != std::string::npos;
}

// Reduces each column to a three-way result and reports only "before", so equal rows give false
// both ways, as std::sort requires.
bool Less(const OverviewRow& left, const OverviewRow& right, Column column) {
  int order = 0;
  switch (column) {
    case Column::kLocation:
      order = CompareText(left.encoder.ref.location, right.encoder.ref.location);
      break;
    case Column::kEncoder:
      order = CompareText(left.encoder.ref.encoder, right.encoder.ref.encoder);
      break;
    case Column::kConnection:
      order = CompareText(left.connection, right.connection);
      break;
    case Column::kState:
      // States sort in the order their enum declares them, so reordering RowState changes the
      // table; rows in the same state are sorted by message.
      order = left.state < right.state
                  ? -1
                  : (right.state < left.state ? 1 : CompareText(left.message, right.message));
      break;
    case Column::kClock:
      order = CompareOptional(ClockKey(left.clock), ClockKey(right.clock));
      break;
    case Column::kDrift:
      // The largest drift either way is the question, not its sign.
      order = CompareOptional(Magnitude(left.drift_seconds), Magnitude(right.drift_seconds));
      break;
    case Column::kActivePreset:
      order = CompareOptional(left.active_preset, right.active_preset);
      break;
    case Column::kInputInUse:
      order = CompareOptional(left.input_in_use, right.input_in_use);
      break;
    case Column::kDiffering:
      order = CompareOptional(left.differing, right.differing);
      break;
    case Column::kLastSeen:
      order = CompareOptional(left.last_seen, right.last_seen);
      break;
    case Column::kPlannedPreset:
      order = CompareOptional(left.planned_preset, right.planned_preset);
      break;
    case Column::kNextSwitch:
      order = CompareOptional(left.next_switch_minute, right.next_switch_minute);
      break;
  }
  return order < 0;
}

std::string ToCsv(const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& cells) {
  std::string csv;
  const auto line = [&csv](const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The comma goes before every cell but the first, so no line ends in one. Rows are written
      // at their own length, without padding to the headers.
      csv += (i == 0 ? "" : ",") + CsvCell(row[i]);
    }
    csv += "\r\n";
  };
  line(headers);
  for (const auto& row : cells) {
    line(row);
  }
  return csv;
}

}  // namespace tarvo::overview
