#pragma once

// The overview's runs over chosen encoders: a refresh (clock and drift,
// active preset and input in use), setting every clock to the PC's time, a
// backup into a folder (exactly the files of the command line's backup), an
// audit against the files, or applying each encoder's preset plan as
// schedule apply does (encoders without a plan are left alone). Each encoder runs on a link of its own, as
// many at a time as asked, encoders on one serial port taking turns: the fleet runner's rules. Blocking;
// the window runs it on a worker.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/device/operations.h"
#include "config/fleet/fleet_encoders.h"
#include "config/history/history_store.h"
#include "config/link/link_timings.h"
#include "config/overview/overview_model.h"

namespace tarvo::overview {

enum class RunKind { kRefresh, kSetClock, kBackup, kAudit, kApplySchedule };

struct RunOptions {
  RunKind kind = RunKind::kRefresh;
  int connections = 8;
  // The database, for the audit's and the backup's starting values.
  std::filesystem::path database_folder;
  // The backup's folder: LOCATION/ENCODER/… below it.
  std::filesystem::path backup_folder;
  link::LinkTimings timings;
  // Where reads and contacts are kept; nothing keeps none.
  std::optional<history::HistoryStore> history;
};

// What one encoder's run found out.
struct RowResult {
  bool ok = false;
  std::string message;  // the first warning of a failure
  std::optional<device::ClockValues> clock;
  std::optional<long long> drift_seconds;
  std::optional<int> active_preset;  // 1 to 8
  std::optional<int> input_in_use;
  std::optional<std::size_t> differing;
  std::vector<DifferingField> differing_fields;
  std::optional<std::chrono::system_clock::time_point> last_seen;
  std::string applied;  // what applying the plan did, in schedule apply's words
};

// What a finished run leaves in its row: its state and message, and what it
// found out. A refresh or an audit fills in what it read and leaves the rest;
// a clock setting replaces the clock and the drift with what it read back
// afterwards, or clears both when the read-back failed, since the old ones
// are no longer true. A failure leaves the values as they were.
void ApplyResult(OverviewRow& row, RunKind kind, const RowResult& result);

// Rows of a run still waiting when it ended (cancelled before their turn)
// are marked as not refreshed; others are left alone.
void MarkNotStarted(OverviewRow& row);

// Told of every start and end, on the run's threads, one call at a time.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void RowStarted(std::size_t row) = 0;
  virtual void RowFinished(std::size_t row, const RowResult& result) = 0;
};

// Runs `kind` over `fleet[rows[i]]`; the observer hears the indices into
// `fleet`. Once `stop` is set no encoder starts any more; the running ones
// end normally (a backup then still writes its files, all or none). Answers
// the results in the order of `rows`, nothing for the ones never started.
std::vector<std::optional<RowResult>> RunOverview(const std::vector<fleet::FleetEncoder>& fleet,
                                                  const std::vector<std::size_t>& rows,
                                                  const RunOptions& options, const std::atomic<bool>& stop,
                                                  RunObserver& observer);

}  // namespace tarvo::overview
