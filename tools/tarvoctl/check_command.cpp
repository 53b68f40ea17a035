#include "tools/tarvoctl/check_command.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "config/database/location_database.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/fleet_operations.h"
#include "config/history/record_keeper.h"
#include "tools/tarvoctl/check_text.h"
#include "tools/tarvoctl/clock_text.h"
#include "tools/tarvoctl/compare_text.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_runner.h"
#include "tools/tarvoctl/output_choice.h"
#include "tools/tarvoctl/prometheus_text.h"
#include "tools/tarvoctl/registry.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

// A year either way is far beyond any clock worth a threshold.
constexpr int kLongestDrift = 366 * 24 * 3600;
constexpr int kExitUnknown = static_cast<int>(CheckState::kUnknown);

// The plugin's own first line for a check that could not be made; a
// command line error's message has gone to stderr before.
int Unknown(const std::string& text) {
  PrintOut("TARVO UNKNOWN - " + text + "\n");
  return kExitUnknown;
}

// UNKNOWN with the reason said on stderr while `kept` lived.
int UnknownSaid(const FirstErrorKept& kept, std::string_view otherwise) {
  return Unknown(kept.Text().empty() ? std::string(otherwise) : kept.Text());
}

int ParseLimits(const CommandArguments& arguments, DriftLimits& limits) {
  for (const auto& [option, limit] :
       {std::pair{"--warn-drift", &limits.warn}, {"--crit-drift", &limits.crit}}) {
    if (const auto text = arguments.Value(option)) {
      const auto seconds = ParseInteger(*text, 0, kLongestDrift);
      if (!seconds) {
        return UsageError(std::string(option) + " wants whole seconds from 0 to " +
                          std::to_string(kLongestDrift) + ", not '" + *text + "'");
      }
      *limit = *seconds;
    }
  }
  if (limits.warn > limits.crit) {
    return UsageError("--warn-drift " + std::to_string(limits.warn) + " is above --crit-drift " +
                      std::to_string(limits.crit));
  }
  return kExitOk;
}

// The clock and, with `audit`, every record of one encoder, and its plan.
Outcome CheckOne(const GlobalOptions& global, const fleet::FleetEncoder& encoder, bool audit,
                 MessageSink& messages, EncoderFinding& finding) {
  const database::LocationDatabase db(global.db);
  // The check keeps no history (CheckCommand), so none is asked for.
  const history::RecordKeeper keeper;
  const std::optional<database::EncoderRef> stored =
      encoder.ref.location.empty() ? std::nullopt : std::optional(encoder.ref);
  const fleet::EncoderAccess access{
      db, stored,
      FleetLinks(global, encoder.settings,
                 global.log ? common::ShownName(encoder.name) + ": " : std::string()),
      keeper};
  const fleet::CheckResult checked = fleet::Check(access, audit, messages);
  finding.drift = checked.drift_seconds;
  if (checked.audit) {
    EncoderAudit records = *checked.audit;
    records.encoder = encoder.name;
    finding.audited = true;
    finding.differing = records.Differing();
    finding.differing_text = finding.differing != 0 ? AuditFindings(records) : std::string();
  }
  finding.active_preset = checked.active_preset;
  finding.planned_preset = checked.planned_preset;
  finding.planned_since = checked.planned_since;
  return checked.outcome;
}

// The encoder of --tcp, --serial or --encoder as a fleet of one.
void AddSingleEncoder(const GlobalOptions& global, const Target& target,
                      std::vector<fleet::FleetEncoder>& fleet) {
  fleet::FleetEncoder& encoder = fleet.emplace_back();
  encoder.settings = target.settings;
  if (target.stored) {
    encoder.ref = *target.stored;
    encoder.name = encoder.ref.location + "/" + encoder.ref.encoder;
  } else {
    encoder.name = global.tcp ? *global.tcp : global.serial.value_or("?");
    encoder.ref.encoder = encoder.name;
  }
}

}  // namespace

int CheckUsageError(std::string_view text) {
  UsageError(text);
  return Unknown(std::string(text));
}

namespace {

// Exit statuses as monitoring plugins answer them (see CheckState), not as
// the other commands do: a usage error is UNKNOWN.
int CheckCommand(const Invocation& call) {
  // A check every few minutes must not churn the history the reads of
  // people are kept in.
  GlobalOptions global = call.global;
  global.no_history = true;
  DriftLimits limits;
  OutputChoice output;
  const bool audit = call.arguments.Has("--audit");
  std::vector<fleet::FleetEncoder> fleet;
  int jobs = 1;
  {
    // Every reason the check cannot be made goes to stderr as for the other
    // commands, and as the plugin's first line on stdout too.
    const FirstErrorKept kept;
    if (ParseLimits(call.arguments, limits) != kExitOk ||
        ReadOutputChoice(call.arguments, output) != kExitOk) {
      return UnknownSaid(kept, "wrong command line");
    }
    if (call.arguments.Has("--all")) {
      if (ListFleet(global, call.arguments, "check", fleet, jobs) != kExitOk) {
        return UnknownSaid(kept, "no encoders to check");
      }
    } else {
      if (call.arguments.Value("--jobs")) {
        UsageError("--jobs goes with --all");
        return UnknownSaid(kept, "--jobs goes with --all");
      }
      Target target;
      if (ResolveTarget(global, target) != kExitOk) {
        return UnknownSaid(kept, "no encoder to check");
      }
      if (audit && !target.stored) {
        UsageError("--audit holds the encoder against its files in the database: name it with --encoder");
        return UnknownSaid(kept, "--audit needs --encoder");
      }
      AddSingleEncoder(global, target, fleet);
    }
  }

  std::vector<EncoderFinding> findings(fleet.size());
  const FleetOutcome outcome = RunOverFleetQuietly(
      global, fleet, jobs, [&](const fleet::FleetEncoder& encoder, MessageSink& messages) {
        return CheckOne(global, encoder, audit, messages,
                        findings[static_cast<size_t>(&encoder - fleet.data())]);
      });
  const auto checked_at =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  if (outcome.ok + outcome.failed < fleet.size()) {
    return Unknown("interrupted; " + std::to_string(fleet.size() - outcome.ok - outcome.failed) +
                   " encoders not checked");
  }
  std::vector<EncoderMetrics> metrics;
  for (size_t index = 0; index < fleet.size(); ++index) {
    EncoderFinding& finding = findings[index];
    finding.name = fleet[index].name;
    const auto& result = outcome.results[index];
    if (!result->ok) {
      EncoderFinding failed;
      failed.name = finding.name;
      failed.failure = result->message;
      finding = failed;
    }
    EncoderMetrics& sample = metrics.emplace_back();
    sample.location = fleet[index].ref.location;
    sample.encoder = fleet[index].ref.encoder;
    sample.up = result->ok;
    if (result->ok) {
      sample.drift_seconds = finding.drift;
      if (finding.audited) {
        sample.differing_fields = finding.differing;
      }
      sample.active_preset = finding.active_preset;
      sample.planned_preset = finding.planned_preset;
    }
  }
  const CheckReport report = FormatCheck(findings, limits);
  if (ChosenForm(call.arguments, output) == OutputForm::kPrometheus) {
    const FirstErrorKept kept;
    if (!DeliverOutput(output, PrometheusText(metrics, checked_at.count()))) {
      return UnknownSaid(kept, "the metrics could not be written");
    }
  } else {
    PrintOut(report.text);
  }
  return static_cast<int>(report.state);
}

}  // namespace

void RegisterCheckCommand(Registry& registry) {
  registry.Add(
      {HelpPlace::kCheck,
       "check",
       "check [--all [--jobs N]] [--warn-drift S] [--crit-drift S] [--audit] [--format prometheus [--output "
       "FILE]]",
       "A monitoring plugin (Icinga, Nagios, Checkmk, Zabbix): reads the clock of\n"
       "the encoder on the connection, or of every encoder of the database with\n"
       "--all, and with --audit also every record, held against its files. Exits\n"
       "0 OK, 1 WARNING (a drift over --warn-drift seconds either way, default\n"
       "10; with --audit a setting differing from its file), 2 CRITICAL (no\n"
       "answer, a drift over --crit-drift, default 60) or 3 UNKNOWN (a wrong\n"
       "command line, an interrupted run). Prints \"TARVO OK - 12 encoders, max\n"
       "drift 3 s\" or the worst problem as the first line, a line per encoder,\n"
       "then performance data after \"|\": 'LOCATION/ENCODER drift'=3s;-10:10;-60:60\n"
       "and with --audit 'LOCATION/ENCODER differing'=0;0;;0.\n"
       "--format prometheus prints, instead, the text exposition format for\n"
       "node_exporter's textfile collector: tarvo_encoder_up,\n"
       "tarvo_clock_drift_seconds, tarvo_settings_differing_fields and\n"
       "tarvo_last_check_timestamp_seconds, labelled location and encoder; the\n"
       "exit status stays the check's. --output FILE writes them into a temporary\n"
       "file beside FILE and renames it, so a reader never sees half a file.\n"
       "check writes nothing else: no history, no files of the database.\n",
       {{"--jobs", "--warn-drift", "--crit-drift", "--format", "--output"}, {"--all", "--audit"}, 0, 0},
       CheckCommand,
       CheckUsageError});
}

}  // namespace tarvo::ctl
