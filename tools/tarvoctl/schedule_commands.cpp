/*
 * Runs two commands: one switches the active preset of one encoder or of the whole fleet, the
 * other edits, shows and applies preset plans kept as a text file in the encoder's folder.
 * ScheduleCommand checks words and options, then hands add, list and remove the folder found by
 * StoredEncoder, while apply picks its own encoders. Device work goes through links from a
 * LinkMaker, and over several encoders through RunOverFleet. A switch of an encoder known to the
 * database is also kept in its history. Presets count from 1 in commands, plans and output but
 * from 0 on the device.
 */
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/file_save.h"
#include "config/device/operations.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/schedule_apply.h"
#include "config/schedule/schedule_plan.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_runner.h"
#include "tools/tarvoctl/fleet_text.h"
#include "tools/tarvoctl/history_keeping.h"
#include "tools/tarvoctl/output_choice.h"
#include "tools/tarvoctl/registry.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using fleet::FleetEncoder;

// The device record as the encoder now holds it as far as the database
// knows: its device.dat with the new active preset, so the history shows the
// switch as the one field that changed.
void KeepSwitchInHistory(const GlobalOptions& global, const database::EncoderRef& encoder, int preset) {
  device::DeviceRecord record;
  database::LocationDatabase(global.db).LoadDeviceRecord(encoder, record);
  // The record counts presets from 0, so preset 3 is stored as 2.
  record.ActivePreset = preset - 1;
  const auto image = record.ToBytes();
  KeepInHistory(global, encoder, history::Direction::kSent, history::RecordId{0}, image);
}

// Reads, sends and reads back the active preset of one encoder; `before`
// gets the preset found (1 to 8).
Outcome SwitchOne(const GlobalOptions& global, const Target& target, int preset, MessageSink& messages,
                  const std::string& log_prefix, int& before) {
  // One maker serves all three exchanges, so they share the same settings, time-outs and log
  // prefix.
  LinkMaker links(global, target.settings, log_prefix);
  std::int32_t active = 0;
  {
    // The scope destroys this link before the next is made, so two links to the same encoder never
    // exist at once here.
    const auto link = links.Make(messages);
    if (Outcome read = link::OutcomeOf(device::ReadActivePreset(*link, active, nullptr), *link); !read.Ok()) {
      return read;
    }
  }
  // Set only once the first read has worked: a device value of 6 gives 7. After a failed read the
  // caller's value is unchanged.
  before = active + 1;
  {
    const auto link = links.Make(messages);
    if (Outcome sent = link::OutcomeOf(device::WriteActivePreset(*link, preset - 1, nullptr), *link);
        !sent.Ok()) {
      return sent;
    }
  }
  const auto link = links.Make(messages);
  // The read-back goes into the same variable, which from here on holds what the device reports
  // after the send.
  if (Outcome read = link::OutcomeOf(device::ReadActivePreset(*link, active, nullptr), *link); !read.Ok()) {
    return read;
  }
  // A target given by --tcp or --serial has no encoder in the database and so no history to add
  // to.
  if (target.stored) {
    KeepSwitchInHistory(global, *target.stored, preset);
  }
  // With preset 3 asked for, the device must report 2. If it reports 4, the text says Preset 5
  // instead of 3 and the outcome is kNotTaken, although all three exchanges worked.
  if (active != preset - 1) {
    const std::string other =
        "das Gerät meldet Preset " + std::to_string(active + 1) + " statt " + std::to_string(preset);
    // The text is shown here and also travels in the outcome; OutcomeStatus shows an outcome's own
    // message only when the sink has counted none.
    messages.ShowWarning(other);
    return {Fault::kNotTaken, other};
  }
  return {};
}

// The encoder --encoder names, with its folder; the usage status otherwise.
int StoredEncoder(const GlobalOptions& global, std::string_view command, database::EncoderRef& ref,
                  fs::path& folder) {
  // A connection option is refused even beside --encoder, since these actions work on a file in
  // the database and contact no device.
  if (!global.encoder || global.tcp || global.serial) {
    return UsageError(std::string(command) +
                      " keeps the plan in the database: name the encoder with --encoder");
  }
  const auto parsed = ParseEncoderName(*global.encoder);
  const database::LocationDatabase db(global.db);
  const auto found = parsed ? db.EncoderFolder(*parsed) : std::nullopt;
  std::error_code error;
  // The error_code form makes a failed look at the folder count as no folder instead of throwing.
  if (!found || !fs::is_directory(*found, error)) {
    return UsageError("--encoder names no encoder folder of the database: '" + *global.encoder + "'");
  }
  // The two results are written only on success, so a caller must not use them after a status
  // other than kExitOk.
  ref = *parsed;
  folder = *found;
  return kExitOk;
}

// Tells a missing file from an unreadable one: a missing plan file gives an empty string, so that
// add can start a plan, while nullopt means that reading failed.
std::optional<std::string> ReadText(const fs::path& path) {
  std::error_code error;
  // exists also answers false when the look itself fails. Only a false without an error means
  // there is no file; otherwise the read below decides.
  if (!fs::exists(path, error) && !error) {
    return std::string();
  }
  constexpr std::size_t kMostBytes = 1 << 20;
  const auto bytes = common::ReadFileStart(path, kMostBytes);
  if (!bytes) {
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

// Prints its own failure message, so callers only return the exit status.
bool SaveText(const fs::path& path, const std::string& text) {
  if (!common::SaveFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
    PrintError(common::SaveFailureText(path.string()));
    return false;
  }
  return true;
}

// --at, or this minute.
int ReadMoment(const CommandArguments& arguments, std::int64_t& utc_minute) {
  // The plan functions reckon in UTC minutes, so a typed local time is converted with the PC's
  // zone offset before it is handed on. The result is written only when kExitOk is returned.
  const auto at = arguments.Value("--at");
  if (!at) {
    utc_minute = schedule::NowMinute();
    return kExitOk;
  }
  const auto local = schedule::ParseLocalMinute(*at);
  if (!local) {
    return UsageError("--at wants the PC's local time YYYY-MM-DDTHH:MM, not '" + *at + "'");
  }
  utc_minute = schedule::ToInstant(*local, schedule::LocalZoneOffset);
  return kExitOk;
}

// A plan that cannot be read, with every line that is wrong.
int PlanFailure(const fs::path& path, const schedule::ParsedPlan& parsed) {
  for (const schedule::LineError& error : parsed.errors) {
    PrintError(path.string() + ":" + std::to_string(error.line) + ": " + error.message);
  }
  return kExitFailure;
}

// Finds the next switch after the given UTC minute and shows it in local time with its entry. For
// an entry Mo-Fr 06:00 with preset 2 the text ends in "auf Preset 2 (Mo-Fr 06:00)".
std::string NextSwitchText(const schedule::Plan& plan, std::int64_t utc_minute) {
  const auto next = schedule::NextSwitch(plan, utc_minute, schedule::LocalZoneOffset);
  if (!next) {
    return "kein Wechsel geplant";
  }
  const auto local = schedule::ToLocal(next->utc_minute, schedule::LocalZoneOffset);
  return schedule::LocalMinuteText(local) + " auf Preset " +
         std::to_string(plan.entries[next->entry].preset) + " (" +
         schedule::DaysText(plan.entries[next->entry]) + " " + schedule::TimeText(plan.entries[next->entry]) +
         ")";
}

// Reads only the plan file and asks no device, so "due" is what the plan says, not what the
// encoder has active. An unreadable file or a single bad line ends the listing before anything of
// the plan is printed.
int ScheduleList(const Invocation& call, const fs::path& folder) {
  const fs::path path = folder / schedule::kPlanFileName;
  const auto parsed = schedule::ReadPlanFile(folder);
  if (!parsed) {
    PrintError(common::OpenFailureText(path.string()));
    return kExitFailure;
  }
  if (!parsed->errors.empty()) {
    return PlanFailure(path, *parsed);
  }
  std::int64_t now = 0;
  // A status other than zero ends the command. The status tests written in this form need kExitOk
  // to be 0.
  if (const int status = ReadMoment(call.arguments, now)) {
    return status;
  }
  const schedule::Plan& plan = parsed->plan;
  // Both forms of output use these two results, reckoned from the same minute, so the due entry
  // and the next switch fit together.
  const auto due = schedule::DueEntry(plan, now, schedule::LocalZoneOffset);
  const auto next = schedule::NextSwitch(plan, now, schedule::LocalZoneOffset);
  if (ChosenForm(call.arguments) == OutputForm::kJson) {
    nlohmann::json entries = nlohmann::json::array();
    for (size_t index = 0; index < plan.entries.size(); ++index) {
      const schedule::Entry& entry = plan.entries[index];
      // The number counts from 1, because it is the one that schedule remove takes.
      entries.push_back({{"number", index + 1},
                         {"days", schedule::DaysText(entry)},
                         {"time", schedule::TimeText(entry)},
                         {"preset", entry.preset}});
    }
    // Both keys start as null, so a reader finds them even when nothing is due or no switch
    // follows. Each inner pair begins with a string, which makes nlohmann build an object here and
    // not an array.
    nlohmann::json out = {{"entries", entries}, {"due", nullptr}, {"next_switch", nullptr}};
    if (due) {
      out["due"] = {{"number", due->entry + 1}, {"preset", plan.entries[due->entry].preset}};
    }
    if (next) {
      out["next_switch"] = {
          {"time", schedule::LocalMinuteText(schedule::ToLocal(next->utc_minute, schedule::LocalZoneOffset))},
          {"number", next->entry + 1},
          {"preset", plan.entries[next->entry].preset}};
    }
    PrintOut(out.dump(2) + "\n");
    return kExitOk;
  }
  // Tested only after the JSON form, so with --json an empty plan prints an object with an empty
  // "entries" array instead of this sentence.
  if (plan.entries.empty()) {
    PrintOut("Kein Zeitplan.\n");
    return kExitOk;
  }
  std::string text = "Nr  Tage        Uhrzeit  Preset\n";
  for (size_t index = 0; index < plan.entries.size(); ++index) {
    const schedule::Entry& entry = plan.entries[index];
    std::string number = std::to_string(index + 1);
    std::string days = schedule::DaysText(entry);
    // Pads to the four columns of the heading: "7" gets three spaces. The max keeps resize from
    // cutting a longer number.
    number.resize(std::max<size_t>(number.size(), 4), ' ');
    // "täglich" has one character in two bytes.
    const size_t shown = days.size() - (days.find("ä") != std::string::npos ? 1 : 0);
    // The column is 12 characters wide: "täglich" shows 7 and gets 5 spaces. A text of 12 or more
    // gets one space, so it never runs into the time.
    days += std::string(shown < 12 ? 12 - shown : 1, ' ');
    text += number + days + schedule::TimeText(entry) + "    " + std::to_string(entry.preset) + "\n";
  }
  // The line is left out when no entry is due at that moment.
  if (due) {
    text += "Laut Plan jetzt: Preset " + std::to_string(plan.entries[due->entry].preset) + " (seit " +
            schedule::OccurrenceText(plan, *due, schedule::LocalZoneOffset) + ")\n";
  }
  text += "Nächster Wechsel: " + NextSwitchText(plan, now) + "\n";
  PrintOut(text);
  return kExitOk;
}

// Checks the new entry first, then the existing plan, and writes only when both are good. The
// file's text is extended rather than written anew from the parsed entries.
int ScheduleAdd(const Invocation& call, const fs::path& folder) {
  const auto& words = call.arguments.positional;
  // The action word itself is the first of the four: add, DAYS, HH:MM and PRESET.
  if (words.size() != 4) {
    return UsageError("schedule add wants DAYS HH:MM PRESET");
  }
  std::string error;
  const auto entry = schedule::ParseEntry(words[1], words[2], words[3], error);
  if (!entry) {
    return UsageError(error);
  }
  const fs::path path = folder / schedule::kPlanFileName;
  const auto text = ReadText(path);
  if (!text) {
    PrintError(common::OpenFailureText(path.string()));
    return kExitFailure;
  }
  const schedule::ParsedPlan parsed = schedule::ParsePlan(*text);
  // A plan with a bad line is not edited, because the entry count used for the printed number
  // would not cover that line.
  if (!parsed.errors.empty()) {
    return PlanFailure(path, parsed);
  }
  if (!SaveText(path, schedule::AddEntryLine(*text, *entry))) {
    return kExitFailure;
  }
  // The parsed plan is the one from before the addition: with 3 entries in it, the new one is
  // shown as 4.
  PrintOut(std::to_string(parsed.plan.entries.size() + 1) + "  " + schedule::EntryText(*entry) + "\n");
  return kExitOk;
}

// Removes by the number that list shows. The plan is parsed from the same text that is then
// edited, so numbers and lines belong together.
int ScheduleRemove(const Invocation& call, const fs::path& folder) {
  const auto& words = call.arguments.positional;
  // The upper limit only bounds the parsing; whether the plan has such an entry is decided by
  // RemoveEntryLine below.
  const auto number = words.size() == 2 ? ParseInteger(words[1], 1, 100000) : std::nullopt;
  if (!number) {
    return UsageError("schedule remove wants the number schedule list shows");
  }
  const fs::path path = folder / schedule::kPlanFileName;
  const auto text = ReadText(path);
  if (!text) {
    PrintError(common::OpenFailureText(path.string()));
    return kExitFailure;
  }
  const schedule::ParsedPlan parsed = schedule::ParsePlan(*text);
  if (!parsed.errors.empty()) {
    return PlanFailure(path, parsed);
  }
  const auto kept = schedule::RemoveEntryLine(*text, parsed, *number);
  if (!kept) {
    return UsageError("the plan has no entry " + words[1] + " (" +
                      std::to_string(parsed.plan.entries.size()) + " entries)");
  }
  if (!SaveText(path, *kept)) {
    return kExitFailure;
  }
  // The parsed plan still holds the removed entry, so it can be named here. Numbers count from 1
  // and the vector from 0: entry 3 is at index 2. RemoveEntryLine has accepted the number by now,
  // so the index is in range.
  PrintOut("entfernt: " + schedule::EntryText(parsed.plan.entries[static_cast<size_t>(*number) - 1]) + "\n");
  return kExitOk;
}

// Whether the encoder's plan file holds anything: entries or lines that
// cannot be read (those fail loudly rather than being skipped).
bool HasPlan(const database::LocationDatabase& db, const database::EncoderRef& ref) {
  const auto folder = db.EncoderFolder(ref);
  if (!folder) {
    return false;
  }
  const auto parsed = schedule::ReadPlanFile(*folder);
  return !parsed || !parsed->plan.entries.empty() || !parsed->errors.empty();
}

// Gathers the encoders, drops those without a plan, lets ApplySchedule decide and switch for each
// of the rest, and prints the results once all are through.
int ScheduleApply(const Invocation& call) {
  // The moment is read once, before any encoder is contacted, so the whole fleet is judged by the
  // same minute however long the run takes.
  std::int64_t at = 0;
  if (const int status = ReadMoment(call.arguments, at)) {
    return status;
  }
  const bool enforce = call.arguments.Has("--enforce");
  std::vector<FleetEncoder> listed;
  int jobs = 1;
  if (call.arguments.Has("--all")) {
    if (const int status = ListFleet(call.global, call.arguments, "schedule apply", listed, jobs)) {
      return status;
    }
  } else {
    if (call.arguments.Value("--jobs")) {
      return UsageError("--jobs goes with --all");
    }
    Target target;
    // Asked before ResolveTarget, which would also accept --tcp or --serial. With --encoder given,
    // a successful ResolveTarget has set target.stored, and the dereference below depends on that.
    if (!call.global.encoder) {
      return UsageError("schedule apply works on the database: --encoder LOC/ENC or --all");
    }
    if (const int status = ResolveTarget(call.global, target)) {
      return status;
    }
    FleetEncoder& encoder = listed.emplace_back();
    encoder.ref = *target.stored;
    encoder.name = encoder.ref.location + "/" + encoder.ref.encoder;
    encoder.settings = target.settings;
  }
  const database::LocationDatabase db(call.global.db);
  std::vector<FleetEncoder> fleet;
  // Encoders with a plan are moved into a second list and the others are dropped here, before any
  // link is made. The first list holds moved-from elements afterwards and is not used again.
  for (FleetEncoder& encoder : listed) {
    if (HasPlan(db, encoder.ref)) {
      fleet.push_back(std::move(encoder));
    }
  }
  // No plan at all counts as success, so a regular run over a database without plans does not
  // report a failure.
  if (fleet.empty()) {
    PrintOut("Kein Encoder hat einen Zeitplan.\n");
    return kExitOk;
  }
  // One slot per encoder, made before the run. Jobs that run side by side write to different
  // slots, so the vector needs no lock but must not be resized while they run.
  std::vector<fleet::ScheduleApplied> applied(fleet.size());
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, false, [&](const FleetEncoder& encoder, MessageSink& messages) {
        // The slot is found from the encoder's address: the third element lies 2 behind data(), so
        // it gets slot 2. This needs RunOverFleet to hand over the elements of this very vector,
        // not copies.
        fleet::ScheduleApplied& result = applied[static_cast<size_t>(&encoder - fleet.data())];
        LinkMaker links(call.global, encoder.settings, encoder.name + ": ");
        // Captures the maker by reference, so the factory may be used only while this call of the
        // lambda lasts.
        const fleet::LinkFactory make_link = [&links](MessageSink& sink) { return links.Make(sink); };
        if (Outcome applied_now = fleet::ApplySchedule(db, encoder.ref, at, schedule::LocalZoneOffset,
                                                       enforce, make_link, messages, result);
            !applied_now.Ok()) {
          return applied_now;
        }
        // With nothing due, neither a contact nor a history entry is noted. Other actions note a
        // contact, and only a switch also goes into the history, with the preset that was due.
        if (result.action != schedule::ApplyAction::kNothingDue) {
          NoteContact(call.global, encoder.ref);
        }
        if (result.action == schedule::ApplyAction::kSwitch) {
          KeepSwitchInHistory(call.global, encoder.ref, result.due_preset);
        }
        return Outcome();
      });
  // The lines are put together after the run, so they stand in fleet order whichever encoder
  // finished first. An encoder that failed or has no result gets no line here.
  std::string text;
  for (size_t index = 0; index < fleet.size(); ++index) {
    const auto& result = outcome.results[index];
    if (result && result->ok) {
      text += fleet[index].name + ": " + fleet::ScheduleAppliedText(applied[index]) + "\n";
    }
  }
  PrintOut(text);
  // For a single encoder its own line says everything, so the summary is left out.
  if (fleet.size() > 1) {
    PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  }
  return outcome.status;
}

// Checks the options and the number before any encoder is contacted, then takes either the fleet
// or the one target. Both ways end in SwitchOne, so each switch is read back.
int SetActivePresetCommand(const Invocation& call) {
  if (call.arguments.Value("--jobs") && !call.arguments.Has("--all")) {
    return UsageError("--jobs goes with --all");
  }
  // Taking the first word without a test relies on the registered grammar, which asks for exactly
  // one.
  const auto preset = ParseInteger(call.arguments.positional.at(0), 1, 8);
  if (!preset) {
    return UsageError("preset number '" + call.arguments.positional.at(0) + "' is outside 1 to 8");
  }
  if (call.arguments.Has("--all")) {
    std::vector<FleetEncoder> fleet;
    int jobs = 1;
    if (const int status = ListFleet(call.global, call.arguments, "set-active-preset", fleet, jobs)) {
      return status;
    }
    const FleetOutcome outcome =
        RunOverFleet(call.global, fleet, jobs, true, [&](const FleetEncoder& encoder, MessageSink& messages) {
          int before = 0;
          // The encoder's ref fills the target's stored part, so SwitchOne keeps the switch in the
          // history. The earlier preset is not shown in a fleet run, so its value is dropped.
          return SwitchOne(call.global, Target{encoder.settings, encoder.ref}, *preset, messages,
                           encoder.name + ": ", before);
        });
    PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
    return outcome.status;
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  StderrMessages messages;
  int before = 0;
  // SwitchOne runs first, being an argument, so the sink has already counted its messages when
  // OutcomeStatus looks at the count.
  if (const int status = OutcomeStatus(SwitchOne(call.global, target, *preset, messages, {}, before),
                                       messages, target.settings.PortName)) {
    return status;
  }
  if (target.stored) {
    NoteContact(call.global, *target.stored);
  }
  // Reached only after a successful switch, so the earlier preset has been filled in by then.
  PrintOut("Preset " + std::to_string(*preset) + " aktiv (vorher " + std::to_string(before) + ")\n");
  return kExitOk;
}

// The grammar admits the options of all four actions together, so each action has to refuse here
// those it has no use for.
int ScheduleCommand(const Invocation& call) {
  const std::string& action = call.arguments.positional.at(0);
  // Handled first because apply takes options refused further down and finds its encoders itself,
  // without StoredEncoder.
  if (action == "apply") {
    if (call.arguments.positional.size() != 1) {
      return UsageError("schedule apply takes no further words");
    }
    return ScheduleApply(call);
  }
  if (action != "add" && action != "list" && action != "remove") {
    return UsageError("schedule wants add, list, remove or apply, not '" + action + "'");
  }
  for (const char* option : {"--all", "--enforce"}) {
    if (call.arguments.Has(option)) {
      return UsageError(std::string(option) + " goes with schedule apply");
    }
  }
  if (call.arguments.Value("--jobs")) {
    return UsageError("--jobs goes with schedule apply --all");
  }
  database::EncoderRef ref;
  fs::path folder;
  if (const int status = StoredEncoder(call.global, "schedule " + action, ref, folder)) {
    return status;
  }
  if (action == "list") {
    if (call.arguments.positional.size() != 1) {
      return UsageError("schedule list takes no further words");
    }
    return ScheduleList(call, folder);
  }
  // Only add and remove get this far, and they print one fixed line and do not depend on the time.
  if (call.arguments.Has("--json") || call.arguments.Value("--at")) {
    return UsageError("--json and --at go with schedule list or apply");
  }
  return action == "add" ? ScheduleAdd(call, folder) : ScheduleRemove(call, folder);
}

}  // namespace

void RegisterScheduleCommands(Registry& registry) {
  // The inner braces are the grammar: options with a value, flags, then the fewest and the most
  // words. That is 1 and 1 here, and 1 to 4 for schedule, whose longest form is add with its three
  // words.
  registry.Add({HelpPlace::kSetActivePreset,
                "set-active-preset",
                "set-active-preset N [--all [--jobs N]]",
                "Makes preset N (1 to 8) the encoder's active preset with the active\n"
                "preset's own element alone: reads it, sends N, reads it back; no other\n"
                "device setting is sent. Prints \"Preset N aktiv (vorher M)\". --all does it\n"
                "on every encoder of the location database, N at a time (see backup).\n",
                {{"--jobs"}, {"--all"}, 1, 1},
                SetActivePresetCommand});
  registry.Add({HelpPlace::kSchedule,
                "schedule",
                "schedule add DAYS HH:MM PRESET | schedule list [--json] [--at T] | schedule remove NR |\n"
                "  schedule apply [--all [--jobs N]] [--at YYYY-MM-DDTHH:MM] [--enforce]",
                "The encoder's preset plan, kept as schedule.txt in its folder of the\n"
                "database (add, list and remove need --encoder LOC/ENC). DAYS is a weekday\n"
                "(Mo Di Mi Do Fr Sa So, or Mon ... Sun), a range (Mo-Fr), a list (Sa,So),\n"
                "täglich/daily, or one date YYYY-MM-DD; HH:MM is the PC's local time. The\n"
                "preset due at a moment is that of the latest entry at or before it.\n"
                "list prints the numbered entries, the preset due and the next switch\n"
                "(--json: {\"entries\", \"due\", \"next_switch\"}); remove NR deletes entry NR.\n"
                "apply reads the active preset of every encoder with a plan (--all) or of\n"
                "--encoder's, and sends the due one when it differs and that entry has not\n"
                "been applied to the encoder before: a preset chosen by hand since stays\n"
                "until the next entry, unless --enforce. Encoders without a plan are not\n"
                "contacted. --at applies as at that local time. One line per encoder,\n"
                "\"Hochberg/Enc1: umgeschaltet von 7 auf 2 laut Plan (Mo-Fr 06:00)\"; exits 1\n"
                "when any failed. The timer tarvo-schedule.timer runs apply every minute.\n",
                {{"--jobs", "--at"}, {"--all", "--json", "--enforce"}, 1, 4},
                ScheduleCommand});
}

}  // namespace tarvo::ctl
