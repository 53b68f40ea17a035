#include "tools/tarvoctl/check_command.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_save.h"
#include "common/output_file.h"
#include "common/text.h"
#include "config/device/operations.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/schedule_apply.h"
#include "config/schedule/schedule_plan.h"
#include "tools/tarvoctl/check_text.h"
#include "tools/tarvoctl/clock_text.h"
#include "tools/tarvoctl/compare_commands.h"
#include "tools/tarvoctl/compare_text.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_commands.h"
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

// For a stored encoder with a plan, the preset it runs against the one due;
// a plan that cannot be read is left to schedule apply to report.
int CheckPlan(const GlobalOptions& global, const fleet::FleetEncoder& encoder, LinkMaker& links,
              CountingSink& messages, EncoderFinding& finding) {
  if (encoder.ref.location.empty()) {
    return kExitOk;
  }
  const fleet::EncoderPlan loaded =
      fleet::LoadEncoderPlan(database::LocationDatabase(global.db), encoder.ref);
  const std::int64_t now = schedule::NowMinute();
  const auto due =
      loaded.failure ? std::nullopt : schedule::DueEntry(loaded.plan, now, schedule::LocalZoneOffset);
  if (!due) {
    return kExitOk;
  }
  const auto link = links.Make(messages);
  std::int32_t active = 0;
  if (const int status = OperationStatus(device::ReadActivePreset(*link, active, nullptr), messages, *link)) {
    return status;
  }
  finding.active_preset = active + 1;
  finding.planned_preset = loaded.plan.entries[due->entry].preset;
  finding.planned_since = schedule::OccurrenceText(loaded.plan, *due, schedule::LocalZoneOffset);
  return kExitOk;
}

// Reads the clock and, with `audit`, every record of one encoder.
int CheckOne(const GlobalOptions& global, const fleet::FleetEncoder& encoder, bool audit,
             CountingSink& messages, EncoderFinding& finding) {
  LinkMaker links(global, encoder.settings,
                  global.log ? common::ShownName(encoder.name) + ": " : std::string());
  const auto link = links.Make(messages);
  device::ClockValues clock{};
  const auto before = std::chrono::system_clock::now();
  const int result = device::ReadClock(*link, clock, nullptr);
  const auto after = std::chrono::system_clock::now();
  if (const int status = OperationStatus(result, messages, *link)) {
    return status;
  }
  finding.drift = ClockDriftSeconds(clock, before + (after - before) / 2);
  if (audit) {
    EncoderAudit records;
    records.encoder = encoder.name;
    if (const int status = AuditEncoder(global, encoder, messages, records)) {
      return status;
    }
    finding.audited = true;
    finding.differing = records.Differing();
    finding.differing_text = finding.differing != 0 ? AuditFindings(records) : std::string();
  }
  return CheckPlan(global, encoder, links, messages, finding);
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

int ReadOutputChoice(const CommandArguments& arguments, OutputChoice& choice) {
  const std::string error =
      ParseOutputChoice(arguments.Value("--format"), arguments.Value("--output"), choice);
  if (!error.empty()) {
    return UsageError(error);
  }
  if (choice.prometheus && arguments.Has("--json")) {
    return UsageError("--json and --format prometheus are two outputs; choose one");
  }
  return kExitOk;
}

bool DeliverOutput(const OutputChoice& choice, const std::string& text) {
  if (!choice.file) {
    PrintOut(text);
    return true;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (const std::string failure = common::SaveOutputFile(*choice.file, std::span(bytes, text.size()));
      !failure.empty()) {
    PrintError(failure);
    return false;
  }
  return true;
}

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
      global, fleet, jobs, [&](const fleet::FleetEncoder& encoder, CountingSink& messages) {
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
  if (output.prometheus) {
    const FirstErrorKept kept;
    if (!DeliverOutput(output, PrometheusText(metrics, checked_at.count()))) {
      return UnknownSaid(kept, "the metrics could not be written");
    }
  } else {
    PrintOut(report.text);
  }
  return static_cast<int>(report.state);
}

}  // namespace tarvo::ctl
