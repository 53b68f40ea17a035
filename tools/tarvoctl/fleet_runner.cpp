#include "tools/tarvoctl/fleet_runner.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/text.h"
#include "tools/tarvoctl/fleet_console.h"
#include "tools/tarvoctl/history_keeping.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using fleet::FleetEncoder;
using fleet::Job;
using fleet::JobResult;

constexpr int kMostJobs = 256;
constexpr int kExitInterrupted = 130;  // as a shell reports a command ended by Ctrl+C

std::vector<Job> FleetTasks(const GlobalOptions& global, const std::vector<FleetEncoder>& fleet,
                            const EncoderOperation& operation) {
  std::vector<Job> tasks;
  tasks.reserve(fleet.size());
  for (const FleetEncoder& encoder : fleet) {
    Job& task = tasks.emplace_back();
    // The name and message every line of the run shows; the encoder itself
    // is still found by its folder's own bytes.
    task.name = common::ShownName(encoder.name);
    task.exclusive_port = fleet::ExclusivePort(encoder);
    std::string unreadable;
    if (encoder.connection_unreadable) {
      unreadable = common::ShownName(
          fleet::UnreadableConnectionText(database::LocationDatabase(global.db), encoder.ref));
    }
    task.run = [&encoder, &operation, unreadable] {
      if (encoder.connection_unreadable) {
        return JobResult{false, unreadable};
      }
      SilentSink messages;
      const Outcome outcome = operation(encoder, messages);
      if (outcome.Ok()) {
        return JobResult{true, {}};
      }
      if (outcome.Cancelled()) {
        return JobResult{false, "interrupted", true};
      }
      return JobResult{false, outcome.Message().empty() ? "failed" : common::ShownName(outcome.Message())};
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
  if (outcome.ok + outcome.failed < encoders) {
    return kExitInterrupted;
  }
  return outcome.failed == 0 ? kExitOk : kExitFailure;
}

// A folder of the database this user may not list, or nothing. A database
// the user may not read looks empty, and "no encoders" would send them
// looking in the wrong place.
std::optional<fs::path> UnreadableFolder(const fs::path& root) {
  std::error_code error;
  fs::directory_iterator entries(root, error);
  if (error == std::errc::permission_denied) {
    return root;
  }
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code ignored;
    if (!entries->is_directory(ignored)) {
      continue;
    }
    std::error_code inner;
    fs::directory_iterator location(entries->path(), inner);
    if (inner == std::errc::permission_denied) {
      return entries->path();
    }
  }
  return std::nullopt;
}

std::string NoEncodersText(const fs::path& root) {
  if (const auto folder = UnreadableFolder(root)) {
    return "'" + folder->string() +
           "' cannot be read: permission denied (run as a user who may read the database, such as a member "
           "of its folder's group)";
  }
  return "no encoders below '" + root.string() + "'";
}

}  // namespace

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
  link::ConnectionSettings probe;
  if (const int status = ApplyOverrides(global, probe)) {
    return status;
  }
  const database::LocationDatabase db(global.db);
  fleet = fleet::ListFleetEncoders(db);
  for (FleetEncoder& encoder : fleet) {
    if (!encoder.connection_unreadable) {
      ApplyOverrides(global, encoder.settings);
    }
  }
  if (fleet.empty()) {
    return UsageError(NoEncodersText(db.Root()));
  }
  return kExitOk;
}

FleetOutcome RunOverFleet(const GlobalOptions& global, const std::vector<FleetEncoder>& fleet, int jobs,
                          bool print_ok, const EncoderOperation& operation) {
  // Printed after the result lines and the progress line are done with.
  const HistoryFailuresHeld history_failures;
  const std::vector<Job> tasks = FleetTasks(global, fleet, operation);
  // The progress line and the port log would fight over the same lines.
  FleetConsole console(tasks, print_ok, StderrIsTerminal() && !global.log);
  const std::atomic<bool>& interrupted = CatchInterrupt();
  FleetOutcome outcome;
  outcome.results = fleet::RunJobs(tasks, jobs, interrupted, console);
  console.Close(outcome.results);
  for (const auto& result : outcome.results) {
    if (result) {
      ++(result->ok ? outcome.ok : outcome.failed);
    }
  }
  outcome.status = RunStatus(outcome, fleet.size());
  if (InterruptExitStatus() != 0) {
    PrintError("tarvoctl: interrupted; " + std::to_string(fleet.size() - outcome.ok - outcome.failed) +
               " encoders not started");
  }
  return outcome;
}

namespace {

class SilentObserver : public fleet::JobObserver {
 public:
  void Started(size_t) override {}
  void Finished(size_t, const JobResult&) override {}
};

}  // namespace

FleetOutcome RunOverFleetQuietly(const GlobalOptions& global, const std::vector<FleetEncoder>& fleet,
                                 int jobs, const EncoderOperation& operation) {
  const std::vector<Job> tasks = FleetTasks(global, fleet, operation);
  SilentObserver observer;
  FleetOutcome outcome;
  outcome.results = fleet::RunJobs(tasks, jobs, CatchInterrupt(), observer);
  for (auto& result : outcome.results) {
    // Its check or metrics are as missing as a never started encoder's.
    if (result && result->interrupted) {
      result.reset();
    }
    if (result) {
      ++(result->ok ? outcome.ok : outcome.failed);
    }
  }
  outcome.status = RunStatus(outcome, fleet.size());
  return outcome;
}

FleetAccess::FleetAccess(const GlobalOptions& global)
    : global_(global), db_(global.db), keeper_(HistoryKeeper(global)) {}

fleet::EncoderAccess FleetAccess::For(const fleet::FleetEncoder& encoder) const {
  return {db_, encoder.ref, FleetLinks(global_, encoder.settings, common::ShownName(encoder.name) + ": "),
          keeper_};
}

fleet::LinkFactory FleetLinks(const GlobalOptions& global, const link::ConnectionSettings& settings,
                              const std::string& log_prefix) {
  // Shared by the copies of the factory: its frame log keeps the prefix.
  auto maker = std::make_shared<LinkMaker>(global, settings, log_prefix);
  return [maker](MessageSink& messages) { return maker->Make(messages); };
}

}  // namespace tarvo::ctl
