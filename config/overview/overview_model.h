#pragma once

// The encoder overview without any window: one row per encoder of the
// database in its order, what the last refresh, clock setting, backup or
// audit found out about it, and the arithmetic of the table around it
// (filter, problems, sorting, CSV). The window only shows these rows and
// starts the runs; the runs themselves go through the fleet's runner.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/compare/record_diff.h"
#include "config/device/operations.h"
#include "config/fleet/encoder_audit.h"
#include "config/fleet/fleet_encoders.h"
#include "config/schedule/schedule_plan.h"

namespace tarvo::overview {

enum class RowState {
  kIdle,     // nothing asked yet
  kWaiting,  // part of a run, not started
  kRunning,
  kOk,
  kFailed,  // `message` says why
  // Part of a run that was cancelled before its turn: what the row shows is
  // from before the run.
  kNotRefreshed,
};

// A difference the last audit found: a field as the pages show it, or a
// record whose file is missing.
struct DifferingField {
  int record = 0;  // 1 to 8 a preset, 0 the device record
  bool file_missing = false;
  compare::CompareRow field;  // empty when the file is missing
};

struct OverviewRow {
  fleet::FleetEncoder encoder;
  std::string connection;  // "127.0.0.1:4001", "COM3", or empty when tcp.txt is unreadable
  RowState state = RowState::kIdle;
  std::string message;  // the failure's first message (German, as the link says it)
  std::optional<device::ClockValues> clock;
  std::optional<long long> drift_seconds;  // encoder ahead of the PC: positive
  std::optional<int> active_preset;        // 1 to 8
  std::optional<int> input_in_use;         // the status value
  std::optional<std::size_t> differing;    // fields that differ from the files, from the last audit
  std::vector<DifferingField> differing_fields;
  std::optional<std::chrono::system_clock::time_point> last_seen;
  // From the encoder's preset plan, without asking the encoder.
  std::optional<int> planned_preset;
  std::optional<std::int64_t> next_switch_minute;  // UTC minutes since 1970
  std::string next_switch;                         // "2026-12-15 22:00 → 1"
};

enum class Column {
  kLocation,
  kEncoder,
  kConnection,
  kState,
  kClock,
  kDrift,
  kActivePreset,
  kInputInUse,
  kDiffering,
  kLastSeen,
  kPlannedPreset,
  kNextSwitch,
};
inline constexpr int kColumnCount = 12;

// "host:port" or the COM name, as the encoder's tcp.txt says.
std::string ConnectionText(const fleet::FleetEncoder& encoder);

// Rows for every encoder of the fleet, idle, connection filled in.
std::vector<OverviewRow> MakeRows(const std::vector<fleet::FleetEncoder>& fleet);

// The shown fields of an audit that differ, in record order (presets 1 to 8,
// then the device record); as many as the audit's Differing() counts.
std::vector<DifferingField> DifferingFields(const fleet::EncoderAudit& audit);

// How the rows of one run ended, for the summary under the table. A row that
// answered but differs from its files counts as differing, not as OK.
struct RunCounts {
  std::size_t ok = 0;
  std::size_t differing = 0;
  std::size_t failed = 0;
  std::size_t not_started = 0;
};
RunCounts CountRun(const std::vector<OverviewRow>& rows, const std::vector<std::size_t>& run_rows);

// The encoder's clock as ISO 8601 local time ("2026-12-15T14:02:11"), for
// files meant for other programs.
std::string IsoClockText(const device::ClockValues& clock);
// Each row's planned preset and next switch at `utc_minute`, from the plans
// in the database (rows without a plan get none).
void FillPlans(std::vector<OverviewRow>& rows, const database::LocationDatabase& db, std::int64_t utc_minute,
               const schedule::ZoneOffset& zone);

// The encoder was last seen running another preset than its plan wants.
bool OffPlan(const OverviewRow& row);

// A row is a problem when its last run failed, its clock drifts more than
// `drift_limit_seconds` either way, its settings differ from its files or
// it runs another preset than its plan wants.
bool IsProblem(const OverviewRow& row, long long drift_limit_seconds);

// Whether `filter` (case-insensitive, in the location or the encoder name as
// common::ShownName shows it) lets the row through; an empty filter lets all
// through.
bool Matches(const OverviewRow& row, std::string_view filter);

// Orders two rows by `column`; rows without a value go last, ties keep the
// database's order (the caller sorts stably).
bool Less(const OverviewRow& left, const OverviewRow& right, Column column);

// The table as CSV (RFC 4180: comma, CRLF, quotes doubled), a header line
// with `headers` first, the cells as `cell` gives them. A cell a spreadsheet
// would run as a formula (one starting with "=", "+", "-", "@", a tab or a
// carriage return, other than a plain number such as "-5") is written
// quoted after an apostrophe: "'=1+1".
std::string ToCsv(const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& cells);

}  // namespace tarvo::overview
