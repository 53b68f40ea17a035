#pragma once

// The encoder overview without any window: one row per encoder of the
// database in its order, what the last refresh, clock setting, backup or
// audit found out about it, and the arithmetic of the table around it
// (filter, problems, sorting, CSV). The window only shows these rows and
// starts the runs; the runs themselves go through the fleet scheduler.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/device/operations.h"
#include "config/fleet/fleet_encoders.h"
#include "config/schedule/schedule_plan.h"

namespace tarvo::overview {

enum class RowState {
  kIdle,     // nothing asked yet
  kWaiting,  // part of a run, not started
  kRunning,
  kOk,
  kFailed,  // `message` says why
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

// Whether `filter` (case-insensitive, in the location or the encoder name)
// lets the row through; an empty filter lets all through.
bool Matches(const OverviewRow& row, std::string_view filter);

// Orders two rows by `column`; rows without a value go last, ties keep the
// database's order (the caller sorts stably).
bool Less(const OverviewRow& left, const OverviewRow& right, Column column);

// The table as CSV (RFC 4180: comma, CRLF, quotes doubled), a header line
// with `headers` first, the cells as `cell` gives them.
std::string ToCsv(const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& cells);

}  // namespace tarvo::overview
