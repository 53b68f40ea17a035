/*
 * Carries out backup, get-clock and set-clock for every encoder of the database. ListFleet checks
 * the options and fills the encoder list, FleetTasks wraps the command's operation into one task
 * per encoder, and RunOverFleet or its quiet twin runs them and turns the results into counts and
 * an exit status. Results, tasks and encoders share one index throughout, which is how the
 * commands match a result to its encoder. The tasks refer to the encoder list and the operation
 * instead of copying them, so both must stay alive and unchanged during a run.
 */
#include "tools/tarvoctl/fleet_commands.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/file_save.h"
#include "common/text.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/scheduler.h"
#include "tools/tarvoctl/check_command.h"
#include "tools/tarvoctl/clock_text.h"
#include "tools/tarvoctl/fleet_console.h"
#include "tools/tarvoctl/history_keeping.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using fleet::FleetEncoder;
using fleet::FleetResult;
using fleet::FleetTask;

constexpr int kMostJobs = 256;
constexpr int kExitInterrupted = 130;  // as a shell reports a command ended by Ctrl+C

std::vector<FleetTask> FleetTasks(const GlobalOptions& global, const std::vector<FleetEncoder>& fleet,
                                  const EncoderOperation& operation) {
  std::vector<FleetTask> tasks;
  tasks.reserve(fleet.size());
  for (const FleetEncoder& encoder : fleet) {
    FleetTask& task = tasks.emplace_back();
    // The name and message every line of the run shows; the encoder itself
    // is still found by its folder's own bytes.
    task.name = common::ShownName(encoder.name);
    task.exclusive_port = fleet::ExclusivePort(encoder);
    std::string unreadable;
    if (encoder.connection_unreadable) {
      unreadable = common::ShownName(common::OpenFailureText(
          fleet::ConnectionFilePath(database::LocationDatabase(global.db), encoder.ref).string()));
    }
    // The encoder and the operation are captured by reference and must outlive the task;
    // `unreadable` is copied because it ends with this turn of the loop.
    task.run = [&encoder, &operation, unreadable] {
      // Such an encoder still gets a task, so it appears as failed in the output and the counts
      // instead of silently dropping out.
      if (encoder.connection_unreadable) {
        return FleetResult{false, unreadable};
      }
      KeptMessage messages;
      if (operation(encoder, messages) == kExitOk) {
        return FleetResult{true, {}};
      }
      // Only a failure without any message is put down to the interrupt. An operation that gave a
      // warning keeps it as its result, even if the stop came meanwhile.
      if (messages.Count() == 0 && InterruptToken().stop_requested()) {
        return FleetResult{false, "interrupted", true};
      }
      return FleetResult{false, messages.Count() != 0 ? common::ShownName(messages.Text()) : "failed"};
    };
  }
  return tasks;
}

// A run a signal stopped answers as a shell reports it (130 Ctrl+C, 143
// SIGTERM); one stopped some other way (none today) as Ctrl+C.
int RunStatus(const FleetOutcome& outcome, size_t encoders) {
  if (const int interrupted = InterruptExitStatus()) {
    return interrupted;
  }
  // Checked before the failures: with 12 encoders, 10 OK and 1 failed, the sum 11 is below 12, so
  // the run answers 130 and not kExitFailure.
  if (outcome.ok + outcome.failed < encoders) {
    return kExitInterrupted;
  }
  return outcome.failed == 0 ? kExitOk : kExitFailure;
}

// One row of get-clock --all.
struct ClockRow {
  device::ClockValues clock{};
  std::optional<long long> drift;
};

// A folder of the database this user may not list, or nothing. A database
// the user may not read looks empty, and "no encoders" would send them
// looking in the wrong place.
std::optional<fs::path> UnreadableFolder(const fs::path& root) {
  std::error_code error;
  fs::directory_iterator entries(root, error);
  if (error == std::errc::permission_denied) {
    return root;
  }
  // Looks one level down only, at the folders directly below the root. The error_code forms keep a
  // folder that vanishes or fails from throwing; an error while stepping on ends the search
  // without a finding.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code ignored;
    if (!entries->is_directory(ignored)) {
      continue;
    }
    std::error_code inner;
    fs::directory_iterator location(entries->path(), inner);
    // Other errors are passed over, since the message built from this answer speaks of permissions
    // only.
    if (inner == std::errc::permission_denied) {
      return entries->path();
    }
  }
  return std::nullopt;
}

}  // namespace

std::string NoEncodersText(const fs::path& root) {
  if (const auto folder = UnreadableFolder(root)) {
    return "'" + folder->string() +
           "' cannot be read: permission denied (run as a user who may read the database, such as a member "
           "of its folder's group)";
  }
  return "no encoders below '" + root.string() + "'";
}

// Answers kExitOk with `fleet` and `jobs` filled in, or the exit status to end with after a
// refused option or an empty database. Callers must not start a run on any other status.
int ListFleet(const GlobalOptions& global, const CommandArguments& arguments, std::string_view command,
              std::vector<FleetEncoder>& fleet, int& jobs) {
  if (global.tcp || global.serial || global.encoder) {
    return UsageError(std::string(command) +
                      " --all takes every encoder's own connection; leave out --tcp, --serial, --encoder");
  }
  const auto jobs_text = arguments.Value("--jobs").value_or("1");
  const auto parsed_jobs = ParseInteger(jobs_text, 1, kMostJobs);
  if (!parsed_jobs) {
    return UsageError("--jobs wants 1 to " + std::to_string(kMostJobs) + " encoders at a time, not '" +
                      jobs_text + "'");
  }
  jobs = *parsed_jobs;
  // The overrides are tried once on settings that are then thrown away. A bad one is thus refused
  // before the database is listed, and the loop below can ignore the status for each encoder.
  link::ConnectionSettings probe;
  if (const int status = ApplyOverrides(global, probe)) {
    return status;
  }
  const database::LocationDatabase db(global.db);
  fleet = fleet::ListFleetEncoders(db);
  for (FleetEncoder& encoder : fleet) {
    // Without readable settings there is nothing to override; the encoder's task will answer with
    // the reason.
    if (!encoder.connection_unreadable) {
      ApplyOverrides(global, encoder.settings);
    }
  }
  if (fleet.empty()) {
    return UsageError(NoEncodersText(db.Root()));
  }
  return kExitOk;
}

// Blocks until the run is over. The result lines come from the console while it runs; a summary is
// left to the caller, who knows whether a table or other output comes first.
FleetOutcome RunOverFleet(const GlobalOptions& global, const std::vector<FleetEncoder>& fleet, int jobs,
                          bool print_ok, const EncoderOperation& operation) {
  // Printed after the result lines and the progress line are done with.
  const HistoryFailuresHeld history_failures;
  const std::vector<FleetTask> tasks = FleetTasks(global, fleet, operation);
  // The progress line and the port log would fight over the same lines.
  FleetConsole console(tasks, print_ok, StderrIsTerminal() && !global.log);
  const std::atomic<bool>& interrupted = CatchInterrupt();
  FleetOutcome outcome;
  outcome.results = fleet::RunFleet(tasks, jobs, interrupted, console);
  console.Close(outcome.results);
  for (const auto& result : outcome.results) {
    if (result) {
      ++(result->ok ? outcome.ok : outcome.failed);
    }
  }
  outcome.status = RunStatus(outcome, fleet.size());
  if (InterruptExitStatus() != 0) {
    // The number is what neither succeeded nor failed: 12 encoders with 10 OK and 1 failed leave
    // 1. An encoder cut off in the middle of its operation counts as failed here.
    PrintError("tarvoctl: interrupted; " + std::to_string(fleet.size() - outcome.ok - outcome.failed) +
               " encoders not started");
  }
  return outcome;
}

namespace {

class SilentObserver : public fleet::FleetObserver {
 public:
  void Started(size_t) override {}
  void Finished(size_t, const FleetResult&) override {}
};

}  // namespace

// Prints nothing itself, neither results nor progress nor the note on an interrupt, so the caller
// has the output to itself.
FleetOutcome RunOverFleetQuietly(const GlobalOptions& global, const std::vector<FleetEncoder>& fleet,
                                 int jobs, const EncoderOperation& operation) {
  const std::vector<FleetTask> tasks = FleetTasks(global, fleet, operation);
  SilentObserver observer;
  FleetOutcome outcome;
  outcome.results = fleet::RunFleet(tasks, jobs, CatchInterrupt(), observer);
  for (auto& result : outcome.results) {
    // Its check or metrics are as missing as a never started encoder's.
    if (result && result->interrupted) {
      // Emptied before the counting, so an interrupted encoder is neither OK nor failed. The sum
      // then falls short of the fleet's size and RunStatus cannot answer kExitOk.
      result.reset();
    }
    if (result) {
      ++(result->ok ? outcome.ok : outcome.failed);
    }
  }
  outcome.status = RunStatus(outcome, fleet.size());
  return outcome;
}

// Reads one encoder's records and passes them to `write`. A failed read ends it before history or
// backup is touched; a failed write still answers kExitFailure although the history step has been
// done.
int BackupOne(const GlobalOptions& global, const Target& target, const BackupWriter& write,
              CountingSink& messages, const std::string& log_prefix) {
  fleet::EncoderRecords records = fleet::StartingValues(database::LocationDatabase(global.db), target.stored);
  LinkMaker links(global, target.settings, log_prefix);
  const fleet::LinkFactory make_link = [&links](MessageSink& sink) { return links.Make(sink); };
  if (!fleet::ReadEncoderRecords(make_link, messages, records)) {
    return kExitFailure;
  }
  // What was read is history even when the backup files cannot be written.
  if (target.stored) {
    KeepRecordsInHistory(global, *target.stored, history::Direction::kRead, records);
  }
  return write(records, messages) ? kExitOk : kExitFailure;
}

int BackupAll(const Invocation& call, const fs::path& folder) {
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "backup", fleet, jobs)) {
    return status;
  }
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, true, [&](const FleetEncoder& encoder, CountingSink& messages) {
        // The reference is always given here, so BackupOne keeps every encoder's records in the
        // history.
        const Target target{encoder.settings, encoder.ref};
        // Each encoder's folder whole or absent, whenever the run ends.
        const BackupWriter write = [&](const fleet::EncoderRecords& records, MessageSink& sink) {
          return fleet::WriteBackupSet(folder, encoder.ref, records, sink);
        };
        return BackupOne(call.global, target, write, messages, common::ShownName(encoder.name) + ": ");
      });
  PrintOut(fleet::FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  return outcome.status;
}

int GetClockAll(const Invocation& call) {
  OutputChoice output;
  if (const int status = ReadOutputChoice(call.arguments, output)) {
    return status;
  }
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "get-clock", fleet, jobs)) {
    return status;
  }
  // Given its full size before the run: each worker writes only its own encoder's row, so no lock
  // is needed as long as the vector does not grow.
  std::vector<ClockRow> rows(fleet.size());
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, false, [&](const FleetEncoder& encoder, CountingSink& messages) {
        // The encoder's position in `fleet` is its row number. This works only because the tasks
        // pass on a reference to the element itself, never a copy.
        ClockRow& row = rows[static_cast<size_t>(&encoder - fleet.data())];
        LinkMaker links(call.global, encoder.settings, common::ShownName(encoder.name) + ": ");
        const auto link = links.Make(messages);
        const auto before = std::chrono::system_clock::now();
        const int result = device::ReadClock(*link, row.clock, nullptr);
        const auto after = std::chrono::system_clock::now();
        // The clock is compared with the middle of the exchange, which halves the greatest error
        // from a slow link. A read from 12:00:00.0 to 12:00:00.4 is measured against 12:00:00.2.
        row.drift = ClockDriftSeconds(row.clock, before + (after - before) / 2);
        const int status = OperationStatus(result, messages, *link);
        if (status == kExitOk) {
          NoteContact(call.global, encoder.ref);
        }
        return status;
      });
  if (output.prometheus) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::vector<EncoderMetrics> metrics;
    for (size_t index = 0; index < fleet.size(); ++index) {
      const auto& result = outcome.results[index];
      if (result) {
        // A failed encoder gets its entry too, marked as not ok and without a drift; one that was
        // never started gets none.
        metrics.push_back({fleet[index].ref.location, fleet[index].ref.encoder, result->ok,
                           result->ok ? rows[index].drift : std::nullopt, std::nullopt});
      }
    }
    // Output that cannot be delivered decides the exit status, even when every encoder was read.
    if (!DeliverOutput(output, PrometheusText(metrics, now.count()))) {
      return kExitFailure;
    }
    return outcome.status;
  }
  std::vector<ClockTableRow> table;
  for (size_t index = 0; index < fleet.size(); ++index) {
    const auto& result = outcome.results[index];
    if (result) {
      table.push_back({fleet[index].name, result->ok ? std::optional(rows[index].clock) : std::nullopt,
                       rows[index].drift, result->message});
    }
  }
  // With --json the summary is left out, as a line of plain text after it would keep stdout from
  // being parsed as one document.
  if (call.arguments.Has("--json")) {
    PrintOut(ClockTableJson(table));
  } else {
    PrintOut(ClockTableText(table));
    PrintOut(fleet::FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  }
  return outcome.status;
}

int GetClockEntry(const Invocation& call) {
  // Without --all these two options are refused with a message instead of being passed on to the
  // command.
  if (!call.arguments.Has("--all") &&
      (call.arguments.Value("--format") || call.arguments.Value("--output"))) {
    return UsageError("--format and --output go with --all");
  }
  return GetClockCommand(call);
}

int SetClockAll(const Invocation& call, const std::optional<device::ClockValues>& fixed, int offset_code) {
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "set-clock", fleet, jobs)) {
    return status;
  }
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, true, [&](const FleetEncoder& encoder, CountingSink& messages) {
        // "now" is each encoder's own moment: a long run must not leave the
        // last encoders minutes behind.
        device::ClockValues clock = fixed.value_or(LocalClockNow());
        // Set after the time is chosen, so it replaces the offset of a fixed time as well as that
        // of the local clock.
        clock.OffsetCode = offset_code;
        LinkMaker links(call.global, encoder.settings, common::ShownName(encoder.name) + ": ");
        const auto link = links.Make(messages);
        const int status = OperationStatus(device::WriteClock(*link, clock, nullptr), messages, *link);
        // The contact is noted only after a successful write, on the worker thread that made it.
        if (status == kExitOk) {
          NoteContact(call.global, encoder.ref);
        }
        return status;
      });
  PrintOut(fleet::FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  return outcome.status;
}

}  // namespace tarvo::ctl
