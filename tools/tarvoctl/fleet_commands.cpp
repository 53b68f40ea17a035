
/*
 * Carries out backup, get-clock and set-clock, for one encoder or, with --all, for every encoder
 * of the location database, and registers them. The single path resolves one target and turns the
 * operation's outcome into an exit status. The --all path lists the fleet, hands RunOverFleet one
 * operation per encoder, several of which may run at the same time, and prints its summary, table
 * or metrics after the run. Helpers answer a status where anything but zero means stop and return
 * it.
 */
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "config/database/location_database.h"
#include "config/device/operations.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_clock.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/fleet_operations.h"
#include "config/history/record_keeper.h"
#include "tools/tarvoctl/clock_text.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_runner.h"
#include "tools/tarvoctl/fleet_text.h"
#include "tools/tarvoctl/history_keeping.h"
#include "tools/tarvoctl/output_choice.h"
#include "tools/tarvoctl/prometheus_text.h"
#include "tools/tarvoctl/registry.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using fleet::FleetEncoder;

int BackupAll(const Invocation& call, const fs::path& folder) {
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "backup", fleet, jobs)) {
    return status;
  }
  // One access object serves the whole run; with `jobs` above 1, several threads call For on it at
  // the same time.
  const FleetAccess access(call.global);
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, true, [&](const FleetEncoder& encoder, MessageSink& messages) {
        // Each encoder's folder whole or absent, whenever the run ends.
        const fleet::BackupWriter write = [&](const fleet::EncoderRecords& records, MessageSink& sink) {
          return fleet::WriteBackupSet(folder, encoder.ref, records, sink);
        };
        return fleet::Backup(access.For(encoder), write, messages).outcome;
      });
  // Encoders never started are what is left of the total: a run interrupted in a fleet of 12 after
  // 10 OK and 1 failed reports 1 not started.
  PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  return outcome.status;
}

// Collects the clocks first and prints afterwards, since each output form needs the whole set;
// RunOverFleet is therefore told to print no OK lines. Failures still appear on stderr during the
// run.
int GetClockAll(const Invocation& call) {
  OutputChoice output;
  // Checked before the run, so a wrong output option costs no time spent reading encoders.
  if (const int status = ReadOutputChoice(call.arguments, output)) {
    return status;
  }
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "get-clock", fleet, jobs)) {
    return status;
  }
  const FleetAccess access(call.global);
  // Sized to the fleet up front: several threads write here, each to its own element, which needs
  // no lock as long as the vector does not grow during the run.
  std::vector<fleet::ClockReading> rows(fleet.size());
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, false, [&](const FleetEncoder& encoder, MessageSink& messages) {
        const fleet::ClockResult read = fleet::ReadClock(access.For(encoder), messages);
        // The slot comes from the encoder's address within `fleet`: the third element lies at
        // data() + 2 and fills rows[2]. This holds only while RunOverFleet passes references to
        // the vector's own elements, not copies. Failed reads are stored too, so the loops below
        // take the clock only where the result is ok.
        rows[static_cast<size_t>(&encoder - fleet.data())] = read.clock;
        return read.outcome;
      });
  const OutputForm form = ChosenForm(call.arguments, output);
  if (form == OutputForm::kPrometheus) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::vector<EncoderMetrics> metrics;
    for (size_t index = 0; index < fleet.size(); ++index) {
      const auto& result = outcome.results[index];
      // An empty result marks an encoder that was never started; it gets no metrics at all,
      // whereas a failed one is listed as not ok and without a drift.
      if (result) {
        metrics.push_back({fleet[index].ref.location, fleet[index].ref.encoder, result->ok,
                           result->ok ? rows[index].drift_seconds : std::nullopt, std::nullopt});
      }
    }
    // Undelivered output answers kExitFailure whatever the run came to, even after an interrupt
    // that would otherwise give 130.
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
                       rows[index].drift_seconds, result->message});
    }
  }
  if (form == OutputForm::kJson) {
    PrintOut(ClockTableJson(table));
  } else {
    PrintOut(ClockTableText(table));
    PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  }
  return outcome.status;
}

// `fixed` is the time given on the command line; without it every encoder
// gets the PC's time of its own moment.
int SetClockAll(const Invocation& call, const std::optional<device::ClockValues>& fixed, int offset_code) {
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "set-clock", fleet, jobs)) {
    return status;
  }
  const FleetAccess access(call.global);
  const fleet::ClockSetting setting{fixed, offset_code, false};
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, true, [&](const FleetEncoder& encoder, MessageSink& messages) {
        return fleet::SetClock(access.For(encoder), setting, messages).outcome;
      });
  PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  return outcome.status;
}

// Called at the start of GetClockCommand, SetClockCommand and BackupCommand, so --jobs without
// --all is refused instead of being silently ignored.
int RefuseJobsWithoutAll(const CommandArguments& arguments) {
  if (arguments.Value("--jobs") && !arguments.Has("--all")) {
    return UsageError("--jobs goes with --all");
  }
  return kExitOk;
}

// Branches to GetClockAll before ResolveTarget, since a fleet run has no single target. For one
// encoder the drift is read together with the clock, though only the JSON form prints it.
int GetClockCommand(const Invocation& call) {
  if (const int status = RefuseJobsWithoutAll(call.arguments)) {
    return status;
  }
  if (call.arguments.Has("--all")) {
    return GetClockAll(call);
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  fleet::ClockReading reading;
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  if (const int status = OperationStatus(fleet::ReadClockDrift(*link, reading), messages, *link)) {
    return status;
  }
  // Reached only after a successful read, so a failed attempt is not noted as a contact.
  if (target.stored) {
    NoteContact(call.global, *target.stored);
  }
  if (ChosenForm(call.arguments) == OutputForm::kJson) {
    PrintOut(ClockJson(reading.clock, reading.drift_seconds));
  } else {
    PrintOut(FormatClock(reading.clock) + "\n");
  }
  return kExitOk;
}

int SetClockCommand(const Invocation& call) {
  if (const int status = RefuseJobsWithoutAll(call.arguments)) {
    return status;
  }
  const std::string when = call.arguments.positional.empty() ? "now" : call.arguments.positional[0];
  // With --all and "now", this reading supplies only the offset code; the time itself is taken
  // anew for each encoder.
  std::optional<device::ClockValues> clock = when == "now" ? LocalClockNow() : ParseClockTime(when);
  if (!clock) {
    return UsageError("'" + when + "' is no date and time YYYY-MM-DDTHH:MM:SS between 2000 and 2099");
  }
  // Applied before the branch on --all, so that one encoder and the whole fleet get the same
  // offset, and a wrong one is refused before anything is sent.
  if (const auto offset_text = call.arguments.Value("--offset")) {
    const auto offset = ParseOffset(*offset_text);
    if (!offset) {
      return UsageError("offset '" + *offset_text + "' is not ±H:MM in half hours from -12:00 to +12:00");
    }
    clock->OffsetCode = *offset;
  }
  if (call.arguments.Has("--all")) {
    // A typed time goes to the fleet as it stands: 2030-01-01T00:00:00 is handed unchanged even to
    // an encoder reached minutes later. For "now" an empty value is passed instead, since the time
    // read above would be stale by then.
    return SetClockAll(call, when == "now" ? std::nullopt : clock, clock->OffsetCode);
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  if (const int status = OperationStatus(device::WriteClock(*link, *clock, nullptr), messages, *link)) {
    return status;
  }
  if (target.stored) {
    NoteContact(call.global, *target.stored);
  }
  PrintOut(FormatClock(*clock) + "\n");
  return kExitOk;
}

int BackupCommand(const Invocation& call) {
  if (const int status = RefuseJobsWithoutAll(call.arguments)) {
    return status;
  }
  // at(0) relies on the registration below, which asks for exactly one positional argument.
  const fs::path folder = call.arguments.positional.at(0);
  if (call.arguments.Has("--all")) {
    return BackupAll(call, folder);
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  const database::LocationDatabase db(call.global.db);
  const history::RecordKeeper keeper = HistoryKeeper(call.global);
  const fleet::EncoderAccess access{db, target.stored, FleetLinks(call.global, target.settings), keeper};
  StderrMessages messages;
  // The single backup goes through the same fleet::Backup as --all; what differs is the writer,
  // which puts the files into `folder` itself instead of a place chosen by encoder.ref. It
  // captures `folder` by reference, so it must not outlive this call.
  const fleet::BackupWriter write = [&folder](const fleet::EncoderRecords& records, MessageSink& sink) {
    return fleet::WriteBackupFiles(folder, records, sink);
  };
  return StatusOf(fleet::Backup(access, write, messages).outcome);
}

// get-clock as it is registered: the metrics output is only for the whole
// database.
int GetClockEntry(const Invocation& call) {
  // GetClockCommand checks these options only on its --all path, so for one encoder a wrong or
  // useless value would otherwise go unreported.
  if (!call.arguments.Has("--all") &&
      (call.arguments.Value("--format") || call.arguments.Value("--output"))) {
    return UsageError("--format and --output go with --all");
  }
  return GetClockCommand(call);
}

}  // namespace

// Each entry ends with the options that take a value, the flags, the least and the most positional
// arguments, and the function to run: set-clock has 0 and 1 since its time may be left out, backup
// 1 and 1 since DIR is required. Keep these in step with what the functions read.
void RegisterClockCommands(Registry& registry) {
  registry.Add(
      {HelpPlace::kGetClock,
       "get-clock",
       "get-clock [--json] | get-clock --all [--jobs N] [--json | --format prometheus [--output FILE]]",
       "Reads the encoder's real-time clock and prints it as\n"
       "YYYY-MM-DD HH:MM:SS ±H:MM (date, time, local time offset). Two-digit years\n"
       "below 70 are 20yy, the others 19yy. --json prints the clock, the offset and\n"
       "the drift: seconds the encoder's clock is ahead of the PC's local time.\n"
       "--all reads every encoder of the location database, N at a time (see\n"
       "backup), and prints a table of clock, offset and drift per encoder (a JSON\n"
       "array with --json, failures as {\"encoder\", \"error\"}). --format prometheus\n"
       "prints the metrics of check's --format prometheus instead (see check).\n",
       {{"--jobs", "--format", "--output"}, {"--all", "--json"}, 0, 0},
       GetClockEntry});
  registry.Add({HelpPlace::kSetClock,
                "set-clock",
                "set-clock [now | YYYY-MM-DDTHH:MM:SS] [--offset ±H:MM] [--all [--jobs N]]",
                "Sets the encoder's clock to the PC's local time (now, the default) or to\n"
                "the given date and time (years 2000 to 2099), with local time offset\n"
                "+0:00 unless --offset gives one in half hours from -12:00 to +12:00.\n"
                "Prints the clock sent. --all sets every encoder of the location database,\n"
                "N at a time (see backup), \"now\" being each encoder's own moment, and\n"
                "prints \"LOCATION/ENCODER: OK\" or the failure per encoder and a summary.\n",
                {{"--offset", "--jobs"}, {"--all"}, 0, 1},
                SetClockCommand});
  registry.Add({HelpPlace::kBackup,
                "backup",
                "backup DIR | backup --all [--jobs N] DIR",
                "Reads all eight presets and the device settings and writes them as\n"
                "DIR/Preset-1.dat ... DIR/Preset-8.dat and DIR/device.dat once every record\n"
                "has been read. With --encoder, fields the encoder does not report (such as\n"
                "the correction values) keep the values of the database's files.\n"
                "--all walks every encoder of the location database, each with its own\n"
                "tcp.txt, writes DIR/LOCATION/ENCODER/..., prints \"LOCATION/ENCODER: OK\" or\n"
                "\"LOCATION/ENCODER: message\" on stderr in the database's order, then a summary\n"
                "line; goes on past failures and exits 1 if any failed.\n"
                "--jobs N (default 1) handles up to N TCP encoders at a time; encoders on\n"
                "the same serial port always take turns. On a terminal a progress line on\n"
                "stderr shows done, failed and the encoders under way. Ctrl+C (or SIGTERM)\n"
                "starts no further encoder, stops the running ones after the exchange under\n"
                "way (nothing of theirs is written) and exits 130 (143 after SIGTERM); a\n"
                "second Ctrl+C ends at once. Each encoder's folder is put in place whole.\n",
                {{"--jobs"}, {"--all"}, 1, 1},
                BackupCommand});
}

}  // namespace tarvo::ctl
