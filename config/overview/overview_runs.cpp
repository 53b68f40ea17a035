/*
 * Runs one fleet operation on each chosen encoder and boils its outcome down to a RowResult, which
 * ApplyResult merges into a table row. RunOverview makes one job per chosen row; the job builds an
 * EncoderRun, whose Run() does the work and fills the job's own slot in `results`, and Relay
 * passes that slot on to the observer. `rows` holds indices into the fleet, while the runner,
 * `results` and the answers count positions in `rows`, so the two must not be mixed.
 */
#include "config/overview/overview_runs.h"

#include <memory>

#include "config/fleet/fleet_operations.h"
#include "config/fleet/fleet_run.h"
#include "config/fleet/schedule_apply.h"
#include "config/history/record_keeper.h"
#include "config/link/device_link.h"
#include "config/link/line_profile.h"

namespace tarvo::overview {
namespace {

// Hands the runner's calls on with the row's index into the fleet.
class Relay : public fleet::JobObserver {
 public:
  Relay(const std::vector<std::size_t>& rows, const std::vector<RowResult>& results, RunObserver& observer)
      : rows_(rows), results_(results), observer_(observer) {}
  // With rows {4, 9} the runner's job 1 is reported as row 9.
  void Started(std::size_t index) override { observer_.RowStarted(rows_[index]); }
  // The runner's JobResult carries just ok and message, so the full result is taken from the slot,
  // which the job fills before it returns.
  void Finished(std::size_t index, const fleet::JobResult&) override {
    observer_.RowFinished(rows_[index], results_[index]);
  }

 private:
  const std::vector<std::size_t>& rows_;
  const std::vector<RowResult>& results_;
  RunObserver& observer_;
};

// Serves one encoder for one Run(). The link factory inside access_ captures `this`, so the object
// must stay where it was built and not be copied or moved.
class EncoderRun {
 public:
  EncoderRun(const fleet::FleetEncoder& encoder, const RunOptions& options,
             const history::RecordKeeper& keeper)
      : encoder_(encoder),
        options_(options),
        db_(options.database_folder),
        access_{db_, encoder.ref, [this](MessageSink& messages) { return Link(messages); }, keeper} {}

  RowResult Run() {
    RowResult result;
    // Ends before any link is made; `ok` is still false, so the row turns to failed with this
    // text.
    if (encoder_.connection_unreadable) {
      result.message = fleet::UnreadableConnectionText(db_, encoder_.ref);
      return result;
    }
    // The row shows the operation's first message, which the result holds;
    // the window has no place for the rest.
    SilentSink unheard;
    Outcome outcome;
    switch (options_.kind) {
      case RunKind::kRefresh: {
        const fleet::RefreshResult refreshed = fleet::Refresh(access_, unheard);
        outcome = refreshed.outcome;
        // The values are taken over whatever the outcome; ApplyResult ignores them when the run
        // failed.
        if (refreshed.clock) {
          result.clock = refreshed.clock->clock;
          result.drift_seconds = refreshed.clock->drift_seconds;
        }
        result.active_preset = refreshed.active_preset;
        result.input_in_use = refreshed.input_in_use;
        break;
      }
      case RunKind::kSetClock: {
        const fleet::SetClockResult set = fleet::SetClock(access_, {std::nullopt, 0, true}, unheard);
        outcome = set.outcome;
        // Without a read-back both values stay empty, which ApplyResult turns into cleared cells
        // for this kind.
        if (set.read_back) {
          result.clock = set.read_back->clock;
          result.drift_seconds = set.read_back->drift_seconds;
        }
        break;
      }
      case RunKind::kBackup:
        outcome = fleet::Backup(
                      access_,
                      [this](const fleet::EncoderRecords& records, MessageSink& messages) {
                        return fleet::WriteBackupSet(options_.backup_folder, encoder_.ref, records, messages);
                      },
                      unheard)
                      .outcome;
        break;
      case RunKind::kAudit: {
        const fleet::AuditResult audited = fleet::Audit(access_, unheard);
        outcome = audited.outcome;
        if (outcome.Ok()) {
          result.differing = audited.audit.Differing();
          result.differing_fields = DifferingFields(audited.audit);
          // The record counts presets from 0, the row from 1: a stored 2 is shown as 3.
          result.active_preset = audited.read->device.ActivePreset + 1;
        }
        break;
      }
      case RunKind::kApplySchedule:
        outcome = ApplyPlan(result, unheard);
        break;
    }
    result.ok = outcome.Ok();
    // Only a success that reached the encoder counts as a contact; a plan with nothing due
    // succeeds too but leaves last_seen empty.
    if (result.ok && contacted_) {
      const auto now = std::chrono::system_clock::now();
      result.last_seen = now;
      access_.history.NoteContact(encoder_.ref, now);
    } else {
      result.message = outcome.Message();
    }
    return result;
  }

 private:
  std::unique_ptr<link::DeviceLink> Link(MessageSink& messages) const {
    return std::make_unique<link::DeviceLink>(encoder_.settings, link::LoadLineProfile(), options_.timings,
                                              messages, nullptr);
  }

  Outcome ApplyPlan(RowResult& result, MessageSink& messages) {
    fleet::ScheduleApplied applied;
    if (Outcome outcome =
            fleet::ApplySchedule(db_, encoder_.ref, schedule::NowMinute(), schedule::LocalZoneOffset, false,
                                 access_.links, messages, applied);
        !outcome.Ok()) {
      return outcome;
    }
    // After a switch the due preset is the active one; for the other actions that asked the
    // encoder it is the one found before. With nothing due the value stays empty and the row keeps
    // the preset it shows.
    if (applied.action == schedule::ApplyAction::kSwitch) {
      result.active_preset = applied.due_preset;
    } else if (applied.action != schedule::ApplyAction::kNothingDue) {
      result.active_preset = applied.active_before;
    }
    result.applied = fleet::ScheduleAppliedText(applied);
    // Without an entry due the encoder was never asked.
    contacted_ = applied.action != schedule::ApplyAction::kNothingDue;
    return {};
  }

  const fleet::FleetEncoder& encoder_;
  const RunOptions& options_;
  // Declared before access_, which is initialised from it: members are built in the order of their
  // declaration.
  const database::LocationDatabase db_;
  const fleet::EncoderAccess access_;
  // Stays true for every kind but kApplySchedule, where ApplyPlan decides it.
  bool contacted_ = true;
};

}  // namespace

void ApplyResult(OverviewRow& row, RunKind kind, const RowResult& result) {
  row.state = result.ok ? RowState::kOk : RowState::kFailed;
  row.message = result.message;
  if (!result.ok) {
    return;
  }
  // An empty value means that nothing was read, so the shown one stays.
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
  // Count and list are replaced together so that the cell and its tooltip agree. The test is for
  // presence, so a found 0 replaces an earlier 3.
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
  // Sized up front: the jobs run in parallel, each writing its own element, and the vector must
  // not reallocate under them.
  std::vector<RowResult> results(rows.size());
  // Keeping fails quietly here: the window has no place for it.
  const history::RecordKeeper keeper(options.history, {}, nullptr);
  std::vector<fleet::Job> tasks;
  tasks.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const fleet::FleetEncoder& encoder = fleet.at(rows[i]);
    // The captured references hold because RunJobs blocks until the started jobs have ended.
    tasks.push_back({encoder.name, fleet::ExclusivePort(encoder), [&encoder, &options, &keeper, &results, i] {
                       results[i] = EncoderRun(encoder, options, keeper).Run();
                       return fleet::JobResult{results[i].ok, results[i].message};
                     }});
  }
  Relay relay(rows, results, observer);
  const auto done = fleet::RunJobs(tasks, options.connections, stop, relay);
  std::vector<std::optional<RowResult>> answers(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A job that never started left its slot at the default, ok == false without a message, which
    // would look like a failure; its answer stays empty instead.
    if (done[i]) {
      answers[i] = std::move(results[i]);
    }
  }
  return answers;
}

}  // namespace tarvo::overview
