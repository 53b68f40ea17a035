/*
 * Compares records: diff sets two presets or two device records against each other, audit sets
 * every encoder of the database against its stored files. For diff, the words become two Sides,
 * file and history sides are loaded first, and the encoder is contacted only when both sides turn
 * out to be of one kind. LiveEncoder then caches what it reads, so a record needed twice costs one
 * transfer. Audit runs over the fleet with several jobs, gathers one result per encoder by its
 * place in the list, and prints in that order once all have finished. Both commands report a
 * difference through the exit status.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_save.h"
#include "common/text.h"
#include "config/compare/record_diff.h"
#include "config/compare/record_source.h"
#include "config/database/location_database.h"
#include "config/device/operations.h"
#include "config/device/records.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/fleet_operations.h"
#include "config/history/history_store.h"
#include "config/history/record_keeper.h"
#include "tools/tarvoctl/compare_text.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_runner.h"
#include "tools/tarvoctl/fleet_text.h"
#include "tools/tarvoctl/history_keeping.h"
#include "tools/tarvoctl/output_choice.h"
#include "tools/tarvoctl/prometheus_text.h"
#include "tools/tarvoctl/record_files.h"
#include "tools/tarvoctl/registry.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using fleet::FleetEncoder;

// diff(1)'s status for "trouble": a failed read counts as much as a wrong
// command line, so a script never takes a read failure for a difference.
constexpr int kDiffTrouble = 2;

using compare::RecordKind;
using compare::RecordSource;
using compare::SourcedRecord;

// One side of a diff as the command line names it.
struct Side {
  std::string name;  // the words as given, for the table's heading
  // Decides which of the members below count: file for kFile, preset and kind for kLive, encoder
  // and entry for kHistory.
  RecordSource source = RecordSource::kFile;
  fs::path file;
  int preset = 0;  // a live record: 1 to 8, 0 for the device record
  database::EncoderRef encoder;
  std::string entry;
  // For a live side the words settle this before any read; for a file or history entry it is only
  // a placeholder until RecordOfImage sets it from the image.
  RecordKind kind = RecordKind::kPreset;
  // What was read: a file's or a history entry's at once, the live
  // encoder's once both sides are known to be of one kind.
  std::optional<SourcedRecord> record;
};

// The words of the command line as two sides: "preset N" is one side in two
// words; "device" the live device record; "LOCATION/ENCODER@ID" a history
// entry (a file of such a name is reached as "./LOCATION/ENCODER@ID"); any
// other word a record file.
int ParseSides(const std::vector<std::string>& words, std::vector<Side>& sides) {
  for (size_t at = 0; at < words.size(); ++at) {
    Side side;
    side.name = words[at];
    if (words[at] == "preset") {
      // A missing word and a word that is no number from 1 to 8 both end as no value; the message
      // below tells the two apart by looking at the word count again.
      const auto number =
          at + 1 < words.size() ? ParseInteger(words[at + 1], 1, database::kPresetCount) : std::nullopt;
      if (!number) {
        return UsageError("preset wants a number from 1 to 8" +
                          (at + 1 < words.size() ? ", not '" + words[at + 1] + "'" : std::string()));
      }
      // Moves past the number as well as joining it to the name, giving "preset 3". Without the
      // step the loop would take "3" as a record file of its own.
      side.name += " " + words[++at];
      side.source = RecordSource::kLive;
      side.preset = *number;
    } else if (words[at] == "device") {
      side.source = RecordSource::kLive;
      side.kind = RecordKind::kDevice;
    } else if (const size_t at_sign = words[at].rfind('@'); at_sign != std::string::npos &&
                                                            at_sign + 1 < words[at].size() &&
                                                            ParseEncoderName(words[at].substr(0, at_sign))) {
      // The last '@' divides the word, so an '@' inside the encoder's name does no harm:
      // "Nord/E1@7" gives encoder "Nord/E1" and entry "7". With nothing after the '@', or no valid
      // encoder name before it, the word is taken as a file.
      side.source = RecordSource::kHistory;
      // The condition above has already parsed the same text with success, so the value is there
      // to take.
      side.encoder = *ParseEncoderName(words[at].substr(0, at_sign));
      side.entry = words[at].substr(at_sign + 1);
    } else {
      side.file = words[at];
    }
    sides.push_back(std::move(side));
  }
  // Sides are counted and not words: "preset 1 preset 2" is four words but two sides, while
  // "preset 1" is two words and only one side.
  if (sides.size() != 2) {
    return UsageError("diff compares two records, each a FILE, preset N, device or LOCATION/ENCODER@ID");
  }
  return kExitOk;
}

// The record an image holds, or the usage status after saying which sizes
// diff knows; the file's real size, as decode names it.
int RecordOfImage(const fs::path& file, const std::vector<uint8_t>& image, Side& side) {
  // The image's size decides whether it is a record at all; no value comes back for one that is
  // neither a preset nor a device record.
  side.record = SourcedRecord::FromImage(side.source, image);
  if (!side.record) {
    return UsageError("'" + file.string() + "' has " +
                      FileSizeText(file, image.size(), compare::kRecordReadLimit) +
                      " bytes; diff knows device.dat (296) and preset files (200)");
  }
  side.kind = side.record->Kind();
  return kExitOk;
}

// An unreadable file is trouble in diff's own terms; a readable one of the wrong size ends in
// RecordOfImage's usage error, which DiffCommand also turns into kDiffTrouble.
int LoadFileSide(Side& side) {
  const auto image = compare::ReadRecordImage(side.file);
  if (!image) {
    PrintError(common::OpenFailureText(side.file.string()));
    return kDiffTrouble;
  }
  return RecordOfImage(side.file, *image, side);
}

// Three things can fail in turn, each with its own message: there is no history folder, the
// encoder has no such entry, or the entry's file cannot be read.
int LoadHistorySide(Side& side) {
  const auto root = history::HistoryStore::DefaultRoot();
  if (!root) {
    PrintError("tarvoctl: kein Verlauf: " + history::NoDataFolderReason());
    return kDiffTrouble;
  }
  const history::HistoryStore store(*root);
  const auto entry = store.Find(side.encoder, side.entry);
  if (!entry) {
    PrintError("tarvoctl: " + side.encoder.location + "/" + side.encoder.encoder + " has no history entry '" +
               side.entry + "' (see tarvoctl history " + side.encoder.location + "/" + side.encoder.encoder +
               ")");
    return kDiffTrouble;
  }
  const auto image = store.Load(*entry);
  if (!image) {
    PrintError(common::OpenFailureText(entry->file.string()));
    return kDiffTrouble;
  }
  // From here on a history entry is treated like a file, and its path serves a message about a
  // wrong size.
  return RecordOfImage(entry->file, *image, side);
}

// The records of the encoder on the command line's connection, each read
// once however often the command line names it, as read-preset and
// read-device read them.
class LiveEncoder {
 public:
  // Keeps a reference to the options, which must therefore outlive the object; the target is taken
  // over by value.
  LiveEncoder(const GlobalOptions& global, Target target) : global_(global), target_(std::move(target)) {}

  // Answers from the cache when it can, and otherwise makes a link for this one read. On false the
  // message has already been given by OperationStatus, so the caller only has to pass on the
  // failure.
  bool Preset(int number, device::PresetRecord& record) {
    if (const auto found = presets_.find(number); found != presets_.end()) {
      record = found->second;
      return true;
    }
    // Set before the read, because ReadPreset learns from the record which preset to fetch.
    record.PresetNumber = number;
    if (target_.stored) {
      database::LocationDatabase(global_.db).LoadPresetRecord(*target_.stored, number, record);
    }
    StderrMessages messages;
    LinkMaker links(global_, target_.settings);
    const auto link = links.Make(messages);
    if (OperationStatus(device::ReadPreset(*link, record, nullptr), messages, *link) != kExitOk) {
      return false;
    }
    if (target_.stored) {
      KeepInHistory(global_, *target_.stored, history::Direction::kRead, history::RecordId{number},
                    record.ToBytes());
    }
    // Reached only after a complete read, so a failed one leaves no cache entry. The history call
    // above is passed once per preset too, however often the preset is named.
    presets_[number] = record;
    return true;
  }

  // Built like Preset, with a single slot as there is one device record. DiffCommand may ask
  // twice, for a side and for the level unit, and the second time costs no transfer.
  bool Device(device::DeviceRecord& record) {
    if (device_) {
      record = *device_;
      return true;
    }
    if (target_.stored) {
      database::LocationDatabase(global_.db).LoadDeviceRecord(*target_.stored, record);
    }
    device::DeviceStatus status_values;
    StderrMessages messages;
    LinkMaker links(global_, target_.settings);
    const auto link = links.Make(messages);
    if (OperationStatus(device::ReadDeviceSettings(*link, record, status_values, nullptr), messages, *link) !=
        kExitOk) {
      return false;
    }
    if (target_.stored) {
      KeepInHistory(global_, *target_.stored, history::Direction::kRead, history::RecordId{0},
                    record.ToBytes());
    }
    device_ = record;
    return true;
  }

 private:
  const GlobalOptions& global_;
  Target target_;
  std::map<int, device::PresetRecord> presets_;
  std::optional<device::DeviceRecord> device_;
};

// The device record presets are shown with when no side is live: the
// device.dat beside the first preset file, the --encoder's in the database,
// a history entry's encoder's, or the defaults (levels in kHz).
device::DeviceRecord StoredShownWith(const GlobalOptions& global, const std::vector<Side>& sides) {
  for (const Side& side : sides) {
    if (side.source == RecordSource::kFile) {
      const auto image = compare::ReadRecordImage(side.file.parent_path() / database::kDeviceFileName);
      const auto beside = image ? SourcedRecord::FromImage(RecordSource::kFile, *image) : std::nullopt;
      // The name alone proves nothing: a 200-byte file called device.dat would come back as a
      // preset, and Device() is wanted only from a device record.
      if (beside && beside->Kind() == RecordKind::kDevice) {
        return beside->Device();
      }
      // Only the first file side is consulted. If its folder holds no usable device record, the
      // search goes on in the database and not beside the second file.
      break;
    }
  }
  const database::LocationDatabase db(global.db);
  device::DeviceRecord record;
  if (global.encoder) {
    // A name that does not parse is passed over here without a message, like an encoder with no
    // stored device record.
    if (const auto ref = ParseEncoderName(*global.encoder); ref && db.LoadDeviceRecord(*ref, record)) {
      return record;
    }
  }
  for (const Side& side : sides) {
    // The first history side whose encoder has stored settings decides for both sides, so the two
    // presets are always shown in the same unit.
    if (side.source == RecordSource::kHistory && db.LoadDeviceRecord(side.encoder, record)) {
      return record;
    }
  }
  // A fresh record and not the local one, which the failed loads above were handed to fill.
  return device::DeviceRecord{};
}

// Unlike the other commands, diff answers as diff(1) does: kExitOk when the
// shown fields are equal, 1 when they differ, 2 for any trouble (a usage
// error as much as a failed read).
int DiffCommand(const Invocation& call) {
  std::vector<Side> sides;
  if (const int status = ParseSides(call.arguments.positional, sides)) {
    return status;
  }
  // First pass: files and history entries are loaded while live sides are only noted, so a
  // mistyped file name is found before any connection is made.
  bool live = false;
  for (Side& side : sides) {
    int status = kExitOk;
    if (side.source == RecordSource::kFile) {
      status = LoadFileSide(side);
    } else if (side.source == RecordSource::kHistory) {
      status = LoadHistorySide(side);
    } else {
      live = true;
    }
    if (status != kExitOk) {
      // Folds every failure into one status, including the usage status RecordOfImage may give.
      return kDiffTrouble;
    }
  }
  // Possible before any live read, since the words "preset N" and "device" already fix the kind.
  // Later steps count on it: after this test, looking at sides[0] is enough.
  if (sides[0].kind != sides[1].kind) {
    return UsageError("diff compares two presets or two device records, not a preset with a device record");
  }

  // Stays empty unless a side is live, so comparing two files resolves no target; further down its
  // presence also chooses where the level unit comes from.
  std::optional<LiveEncoder> encoder;
  if (live) {
    Target target;
    if (ResolveTarget(call.global, target) != kExitOk) {
      return kDiffTrouble;
    }
    encoder.emplace(call.global, std::move(target));
  }
  // Second pass: after it every side has its record, which the comparison below dereferences
  // without a test.
  for (Side& side : sides) {
    if (side.source != RecordSource::kLive) {
      continue;
    }
    if (side.kind == RecordKind::kPreset) {
      device::PresetRecord preset;
      if (!encoder->Preset(side.preset, preset)) {
        return kDiffTrouble;
      }
      side.record.emplace(RecordSource::kLive, preset);
    } else {
      device::DeviceRecord device;
      if (!encoder->Device(device)) {
        return kDiffTrouble;
      }
      side.record.emplace(RecordSource::kLive, device);
    }
  }
  // Two device records are compared with the defaults; only presets need settings to be shown
  // with. A live side means the encoder's own settings are read for them, so "preset 1 preset 2"
  // takes three reads.
  device::DeviceRecord shown_with;
  if (sides[0].kind == RecordKind::kPreset) {
    if (encoder) {
      if (!encoder->Device(shown_with)) {
        return kDiffTrouble;
      }
    } else {
      shown_with = StoredShownWith(call.global, sides);
    }
  }
  const compare::RecordComparison comparison =
      compare::CompareRecords(*sides[0].record, *sides[1].record, shown_with);

  // Affects only which fields are printed. The exit status follows comparison.Same() with or
  // without --all.
  const bool every = call.arguments.Has("--all");
  const std::vector<FieldText> fields = FieldTexts(comparison, every);
  if (ChosenForm(call.arguments) == OutputForm::kJson) {
    PrintOut(DiffJson(fields, comparison.Same()));
  } else {
    PrintOut(DiffTable(fields, sides[0].name, sides[1].name, every));
  }
  return comparison.Same() ? kExitOk : kExitFailure;
}

// Extends the summary line: 0 gives nothing, 1 gives "; 1 differs from the database", 3 gives "; 3
// differ from the database".
std::string DifferingClause(size_t differing) {
  if (differing == 0) {
    return {};
  }
  return "; " + std::to_string(differing) + (differing == 1 ? " differs" : " differ") + " from the database";
}

// Settles all arguments first, then runs the fleet, then sorts the results, and finally prints in
// one of three forms. Nothing is printed while encoders are still being read, so the order does
// not depend on which finishes first.
int AuditCommand(const Invocation& call) {
  if (!call.arguments.Has("--all")) {
    return UsageError("audit works on the whole database: --all");
  }
  OutputChoice output;
  if (const int status = ReadOutputChoice(call.arguments, output)) {
    return status;
  }
  // A copy, as the invocation's options are const and LOCATIONDATA may replace the folder;
  // everything below must use this one and not call.global.
  GlobalOptions global = call.global;
  if (!call.arguments.positional.empty()) {
    // The default of --db cannot be told from "--db .", so only another
    // folder counts as given twice.
    if (global.db != GlobalOptions{}.db) {
      return UsageError("give the folder holding LocationData either as LOCATIONDATA or with --db");
    }
    global.db = call.arguments.positional[0];
  }
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(global, call.arguments, "audit", fleet, jobs)) {
    return status;
  }
  const FleetAccess access(global);
  // Sized in full before the run, so each encoder has a slot of its own and no job moves the
  // storage under another.
  std::vector<EncoderAudit> audits(fleet.size());
  const FleetOutcome outcome =
      RunOverFleet(global, fleet, jobs, false, [&](const FleetEncoder& encoder, MessageSink& messages) {
        fleet::AuditResult result = fleet::Audit(access.For(encoder), messages);
        // The slot is found from the encoder's address within fleet: for fleet[2] the difference
        // is 2. This holds only while the runner passes references to the elements themselves; a
        // copy would give a meaningless index. The outcome returned next is a separate member,
        // untouched by the move.
        audits[static_cast<size_t>(&encoder - fleet.data())] = std::move(result.audit);
        return result.outcome;
      });

  // The started encoders only, in fleet order, so its indices fall behind those of fleet as soon
  // as one was skipped.
  std::vector<EncoderAudit> done;
  size_t differing = 0;
  for (size_t index = 0; index < fleet.size(); ++index) {
    const auto& result = outcome.results[index];
    if (!result) {
      continue;  // never started
    }
    EncoderAudit& audit = audits[index];
    audit.encoder = fleet[index].name;
    if (!result->ok) {
      audit.failure = result->message;
      // A failed audit may have compared some records already; dropping them keeps a partial
      // result from looking like a full one. Such an encoder counts as failed and not as
      // differing.
      audit.records.clear();
    } else if (!audit.Matches()) {
      ++differing;
    }
    done.push_back(std::move(audit));
  }
  const OutputForm form = ChosenForm(call.arguments, output);
  if (form == OutputForm::kPrometheus) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::vector<EncoderMetrics> metrics;
    // Two indices walk together, one over fleet and one over done; at moves only for encoders that
    // were started. With three encoders and the second skipped, fleet[2] pairs with done[1]. The
    // skip test must stay the same as in the loop that filled done.
    for (size_t index = 0, at = 0; index < fleet.size(); ++index) {
      if (!outcome.results[index]) {
        continue;
      }
      const EncoderAudit& audit = done[at++];
      // A failed encoder gets no count of differing fields at all, since a zero would read as a
      // match.
      metrics.push_back({fleet[index].ref.location, fleet[index].ref.encoder, !audit.failure, std::nullopt,
                         audit.failure ? std::nullopt : std::optional(audit.Differing())});
    }
    // Undelivered metrics fail the command whatever the audit found.
    if (!DeliverOutput(output, PrometheusText(metrics, now.count()))) {
      return kExitFailure;
    }
  } else if (form == OutputForm::kJson) {
    PrintOut(AuditJson(done));
  } else {
    std::string lines;
    for (const EncoderAudit& audit : done) {
      lines += AuditLine(audit);
    }
    PrintOut(lines + FormatSummary(fleet.size(), outcome.ok, outcome.failed) + DifferingClause(differing) +
             "\n");
  }
  // A difference turns an otherwise good run into a failure; a status the run itself set passes
  // through unchanged.
  if (outcome.status == kExitOk && differing != 0) {
    return kExitFailure;
  }
  return outcome.status;
}

}  // namespace

void RegisterCompareCommands(Registry& registry) {
  // Two to four words are let in because each side may be one word or the two of "preset N";
  // ParseSides checks that they make exactly two sides.
  registry.Add({HelpPlace::kDiff,
                "diff",
                "diff A B [--all] [--json]",
                "Compares two presets or two device records field by field as the pages\n"
                "show them; nothing is written. A and B are each a record file (200 bytes\n"
                "a preset, 296 device.dat), \"preset N\" or \"device\" for the encoder on the\n"
                "connection, or a history entry LOCATION/ENCODER@ID (see history; a file of\n"
                "such a name is ./LOCATION/ENCODER@ID). Presets are shown in the level unit\n"
                "of the live encoder's device settings, else of the device.dat beside the\n"
                "first file or of --encoder's in the database, else in kHz.\n"
                "Prints the differing fields as a table of Seite, Feld, A and B, fields no\n"
                "page shows under \"Nicht angezeigte Felder:\"; --all prints every field,\n"
                "\"*\" marking the differing ones; --json prints {\"same\", \"fields\": [...]}.\n"
                "As diff(1): exit status 0 when the shown fields are equal, 1 when they\n"
                "differ, 2 on any trouble, a failed read as much as a usage error.\n",
                {{}, {"--all", "--json"}, 2, 4},
                DiffCommand});
  // --all is declared as an optional flag and demanded by AuditCommand itself, which can then say
  // why it is needed.
  registry.Add({HelpPlace::kAudit,
                "audit",
                "audit --all [--jobs N] [--json | --format prometheus [--output FILE]] [LOCATIONDATA]",
                "Reads every encoder of the location database (N at a time, see backup)\n"
                "and holds its presets and device settings against its files there;\n"
                "writes nothing into the database. LOCATIONDATA is the folder holding\n"
                "LocationData, as --db gives it. Prints a line per encoder in the\n"
                "database's order, \"LOCATION/ENCODER: OK\" or \"LOCATION/ENCODER: 1\n"
                "abweichendes Feld: Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder\n"
                "70.0 kHz\" (a missing file as \"Preset-3: Datei fehlt\"), failures on\n"
                "stderr, then a summary; --json prints a JSON array, one object per\n"
                "encoder; --format prometheus prints metrics instead (see check). Exits 1\n"
                "when any encoder differs or failed. The reads go into the history.\n",
                {{"--jobs", "--format", "--output"}, {"--all", "--json"}, 0, 1},
                AuditCommand});
}

}  // namespace tarvo::ctl
