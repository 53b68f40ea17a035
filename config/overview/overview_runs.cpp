/*
 * Carries out one run over chosen encoders and turns what each one answered into table values.
 * RunOverview makes one task per chosen row and gives them to the fleet scheduler; each task
 * builds a short-lived EncoderRun, which goes by the run's kind, opens links of its own and fills
 * the task's slot in a results vector. Relay reads those same slots to report to the observer, so
 * the vector must keep its size and place until the scheduler returns. ApplyResult and
 * MarkNotStarted are the caller's half: they write into rows and touch no device.
 */
#include "config/overview/overview_runs.h"

#include <memory>
#include <mutex>
#include <string_view>

#include "common/file_save.h"
#include "config/fleet/encoder_audit.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_clock.h"
#include "config/fleet/schedule_apply.h"
#include "config/fleet/scheduler.h"
#include "config/link/device_link.h"
#include "config/link/line_profile.h"
#include "config/link/link_messages.h"

namespace tarvo::overview {
namespace {

// Keeps the first warning of one encoder's run: later ones are consequences
// of it (a refused connection is followed by the time-out of the first
// exchange).
class FirstWarning : public MessageSink {
 public:
  void ShowWarning(std::string_view text) override {
    // An empty text means no warning yet, so an empty warning doesn't take the place of a later
    // one.
    if (text_.empty()) {
      text_ = std::string(text);
    }
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Hands the scheduler's calls on with the row's index into the fleet.
class Relay : public fleet::FleetObserver {
 public:
  // Holds references only, so all three must outlive the RunFleet call. The scheduler's index
  // counts tasks: with rows {4, 7}, task 1 is reported as row 7.
  Relay(const std::vector<std::size_t>& rows, const std::vector<RowResult>& results, RunObserver& observer)
      : rows_(rows), results_(results), observer_(observer) {}
  void Started(std::size_t index) override { observer_.RowStarted(rows_[index]); }
  // The FleetResult goes unused: the slot the task filled before returning also holds the clock,
  // presets and differences.
  void Finished(std::size_t index, const fleet::FleetResult&) override {
    observer_.RowFinished(rows_[index], results_[index]);
  }

 private:
  const std::vector<std::size_t>& rows_;
  const std::vector<RowResult>& results_;
  RunObserver& observer_;
};

// One encoder's turn in a run, to be used once: the first warning and the contact flag are not
// reset. Encoder and options must outlive it.
class EncoderRun {
 public:
  EncoderRun(const fleet::FleetEncoder& encoder, const RunOptions& options)
      : encoder_(encoder), options_(options) {}

  // A kind that fails returns false and leaves its text in warnings_, from which the message is
  // taken at the end. Values stored before the failure stay in the result; ApplyResult ignores
  // them.
  RowResult Run() {
    RowResult result;
    if (encoder_.connection_unreadable) {
      result.message = common::OpenFailureText(
          fleet::ConnectionFilePath(database::LocationDatabase(options_.database_folder), encoder_.ref)
              .string());
      return result;
    }
    switch (options_.kind) {
      case RunKind::kRefresh:
        result.ok = Refresh(result);
        break;
      case RunKind::kSetClock:
        result.ok = SetClock(result);
        break;
      case RunKind::kBackup:
        result.ok = Backup();
        break;
      case RunKind::kAudit:
        result.ok = Audit(result);
        break;
      case RunKind::kApplySchedule:
        result.ok = ApplyPlan(result);
        break;
    }
    // A plan with nothing due is ok without contact and takes the other branch, so neither the row
    // nor the history gets a new time.
    if (result.ok && contacted_) {
      const auto now = std::chrono::system_clock::now();
      result.last_seen = now;
      if (options_.history) {
        options_.history->NoteContact(encoder_.ref, now);
      }
    } else {
      result.message = warnings_.Text();
    }
    return result;
  }

 private:
  // The sink is a parameter so that a link can report elsewhere than to warnings_, as the
  // read-back in SetClock does.
  std::unique_ptr<link::DeviceLink> Link(MessageSink& messages) const {
    return std::make_unique<link::DeviceLink>(encoder_.settings, link::LoadLineProfile(), options_.timings,
                                              messages, nullptr);
  }

  // An operation that fails without a word of its own (a port that does not
  // open for a write) gets the message the reads show.
  bool Succeeded(int result, const link::DeviceLink& link) {
    if (result != 0 && warnings_.Text().empty()) {
      warnings_.ShowWarning(link::CannotOpenText(link.PortName()));
    }
    return result == 0;
  }

  void Keep(history::Direction direction, const fleet::EncoderRecords& records) const {
    if (!options_.history) {
      return;
    }
    // Presets are kept under their index plus one: index 0 becomes record 1. Record 0 stays free
    // for the device record.
    for (std::size_t i = 0; i < records.presets.size(); ++i) {
      options_.history->Keep(encoder_.ref, direction, history::RecordId{static_cast<int>(i) + 1},
                             records.presets[i].ToBytes());
    }
    options_.history->Keep(encoder_.ref, direction, history::RecordId{0}, records.device.ToBytes());
  }

  // Two exchanges, the clock first and then the settings. If the second fails the whole refresh
  // fails, and the row keeps its old clock although a new one was read.
  bool Refresh(RowResult& result) {
    device::ClockValues clock;
    {
      // The inner block destroys this link before the one for the settings is made.
      const auto link = Link(warnings_);
      const auto before = std::chrono::system_clock::now();
      if (!Succeeded(device::ReadClock(*link, clock, nullptr), *link)) {
        return false;
      }
      const auto after = std::chrono::system_clock::now();
      result.clock = clock;
      // The clock was read somewhere between the two times, so their middle is the reference: with
      // 400 ms between them the encoder is compared with `before` plus 200 ms, which is wrong by
      // 200 ms at most.
      result.drift_seconds = fleet::ClockDriftSeconds(clock, before + (after - before) / 2);
    }
    // The device record starts from the file, as the window reads it.
    device::DeviceRecord device;
    database::LocationDatabase(options_.database_folder).LoadDeviceRecord(encoder_.ref, device);
    device::DeviceStatus status;
    const auto link = Link(warnings_);
    if (!Succeeded(device::ReadDeviceSettings(*link, device, status, nullptr), *link)) {
      return false;
    }
    // The record counts presets from 0, the table from 1: a stored 0 shows as preset 1.
    result.active_preset = device.ActivePreset + 1;
    result.input_in_use = status.InputInUse;
    if (options_.history) {
      options_.history->Keep(encoder_.ref, history::Direction::kRead, history::RecordId{0}, device.ToBytes());
    }
    return true;
  }

  bool SetClock(RowResult& result) {
    // Each encoder's own moment: a long run must not leave the last ones behind.
    const auto link = Link(warnings_);
    if (!Succeeded(device::WriteClock(*link, fleet::LocalClockNow(), nullptr), *link)) {
      return false;
    }
    // The clock as the encoder now keeps it, read back, so the row shows
    // what was set and a drift measured rather than assumed. A read-back that
    // fails leaves both empty: the setting itself went through.
    FirstWarning ignored;
    // A separate sink, and no call of Succeeded: a failed read-back must not leave a failure's
    // text after a write that went through.
    const auto reading = Link(ignored);
    device::ClockValues clock;
    const auto before = std::chrono::system_clock::now();
    if (device::ReadClock(*reading, clock, nullptr) == 0) {
      const auto after = std::chrono::system_clock::now();
      result.clock = clock;
      result.drift_seconds = fleet::ClockDriftSeconds(clock, before + (after - before) / 2);
    }
    return true;
  }

  bool Backup() {
    fleet::EncoderRecords records =
        fleet::StartingValues(database::LocationDatabase(options_.database_folder), encoder_.ref);
    const fleet::LinkFactory links = [this](MessageSink& messages) { return Link(messages); };
    if (!fleet::ReadEncoderRecords(links, warnings_, records)) {
      return false;
    }
    // Kept before the files are written, so what was read stays in the history even when writing
    // the backup fails.
    Keep(history::Direction::kRead, records);
    return fleet::WriteBackupSet(options_.backup_folder, encoder_.ref, records, warnings_);
  }

  bool Audit(RowResult& result) {
    fleet::EncoderAudit audit;
    fleet::EncoderRecords read;
    const fleet::LinkFactory links = [this](MessageSink& messages) { return Link(messages); };
    if (!fleet::AuditEncoder(database::LocationDatabase(options_.database_folder), encoder_.ref, links,
                             warnings_, audit, read)) {
      return false;
    }
    Keep(history::Direction::kRead, read);
    // Differences don't fail the audit: the run is still ok, and the count tells the row that it
    // differs.
    result.differing = audit.Differing();
    result.differing_fields = DifferingFields(audit);
    result.active_preset = read.device.ActivePreset + 1;
    return true;
  }

  bool ApplyPlan(RowResult& result) {
    const fleet::LinkFactory links = [this](MessageSink& messages) { return Link(messages); };
    fleet::ScheduleApplied applied;
    // The moment is taken when this encoder's turn comes, so a switch that falls due while others
    // are being handled still counts.
    if (!fleet::ApplySchedule(database::LocationDatabase(options_.database_folder), encoder_.ref,
                              schedule::NowMinute(), schedule::LocalZoneOffset, false, links, warnings_,
                              applied)) {
      return false;
    }
    // After a switch the due preset is the active one; otherwise, if the encoder was asked, the
    // one it ran before still is. With nothing due the value stays empty and the row keeps its
    // own.
    if (applied.action == schedule::ApplyAction::kSwitch) {
      result.active_preset = applied.due_preset;
    } else if (applied.action != schedule::ApplyAction::kNothingDue) {
      result.active_preset = applied.active_before;
    }
    result.applied = fleet::ScheduleAppliedText(applied);
    // Without an entry due the encoder was never asked.
    contacted_ = applied.action != schedule::ApplyAction::kNothingDue;
    return true;
  }

  const fleet::FleetEncoder& encoder_;
  const RunOptions& options_;
  FirstWarning warnings_;
  bool contacted_ = true;
};

}  // namespace

void ApplyResult(OverviewRow& row, RunKind kind, const RowResult& result) {
  row.state = result.ok ? RowState::kOk : RowState::kFailed;
  row.message = result.message;
  if (!result.ok) {
    return;
  }
  // Copies only what was found, so an empty value never erases what an earlier run showed.
  const auto keep = [](auto& shown, const auto& found) {
    if (found) {
      shown = found;
    }
  };
  if (kind == RunKind::kSetClock) {
    row.clock = result.clock;
    row.drift_seconds = result.drift_seconds;
  } else {
    keep(row.clock, result.clock);
    keep(row.drift_seconds, result.drift_seconds);
  }
  keep(row.active_preset, result.active_preset);
  keep(row.input_in_use, result.input_in_use);
  // Count and list change together, or the tooltip would list another audit's fields. A count of 0
  // is a value too and replaces the old list.
  if (result.differing) {
    row.differing = result.differing;
    row.differing_fields = result.differing_fields;
  }
  keep(row.last_seen, result.last_seen);
}

void MarkNotStarted(OverviewRow& row) {
  if (row.state == RowState::kWaiting) {
    row.state = RowState::kNotRefreshed;
  }
}

std::vector<std::optional<RowResult>> RunOverview(const std::vector<fleet::FleetEncoder>& fleet,
                                                  const std::vector<std::size_t>& rows,
                                                  const RunOptions& options, const std::atomic<bool>& stop,
                                                  RunObserver& observer) {
  // Sized once and never grown: each task writes its own slot without a lock, and Relay reads it
  // by the same index.
  std::vector<RowResult> results(rows.size());
  std::vector<fleet::FleetTask> tasks;
  tasks.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // An index outside the fleet throws here, before any encoder has started.
    const fleet::FleetEncoder& encoder = fleet.at(rows[i]);
    // The encoder is captured by reference into `fleet`, the index by value, since `i` moves on.
    tasks.push_back({encoder.name, fleet::ExclusivePort(encoder), [&encoder, &options, &results, i] {
                       results[i] = EncoderRun(encoder, options).Run();
                       return fleet::FleetResult{results[i].ok, results[i].message};
                     }});
  }
  Relay relay(rows, results, observer);
  const auto done = fleet::RunFleet(tasks, options.connections, stop, relay);
  std::vector<std::optional<RowResult>> answers(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A failed encoder was started and so answers a result with ok false; one that never started
    // stays empty.
    if (done[i]) {
      answers[i] = std::move(results[i]);
    }
  }
  return answers;
}

}  // namespace tarvo::overview
