/*
 * Compares records field by field: two of them for diff, a whole fleet against its database files
 * for audit. DiffCommand turns the words into sides, loads the file and history ones, checks that
 * both are of one kind, and only then resolves the target and reads the live ones through a single
 * LiveEncoder. AuditCommand hands AuditEncoder to RunOverFleet, where each encoder fills its own
 * slot, then gathers the slots of the started encoders and writes them as metrics, JSON or lines.
 * Successful reads of encoders known to the database are offered to the history on both paths.
 */
#include "tools/tarvoctl/compare_commands.h"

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
#include "config/database/location_database.h"
#include "config/device/operations.h"
#include "config/device/records.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_encoders.h"
#include "config/history/history_store.h"
#include "tools/tarvoctl/check_command.h"
#include "tools/tarvoctl/compare_text.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_commands.h"
#include "tools/tarvoctl/history_keeping.h"
#include "tools/tarvoctl/record_files.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using fleet::FleetEncoder;

// diff(1)'s status for "trouble": a failed read counts as much as a wrong
// command line, so a script never takes a read failure for a difference.
constexpr int kDiffTrouble = 2;

// A live side gets its kind from its word on the command line, a file or history side from the
// size of its image.
enum class RecordKind { kPreset, kDevice };

// One side of a diff as the command line names it.
struct Side {
  // Decides which members below are filled: `file` for kFile, `preset` and `kind` for kLive,
  // `encoder` and `entry` for kHistory.
  enum class Source { kFile, kLive, kHistory };
  std::string name;  // the words as given, for the table's heading
  Source source = Source::kFile;
  fs::path file;
  int preset = 0;  // a live record: 1 to 8, 0 for the device record
  database::EncoderRef encoder;
  std::string entry;
  // ParseSides sets this for "device" alone, so "preset N" relies on the default; KindOfImage
  // overwrites it for loaded sides.
  RecordKind kind = RecordKind::kPreset;
  // The raw bytes of a file or history side; stays empty for a live one.
  std::vector<uint8_t> image;
};

// The words of the command line as two sides: "preset N" is one side in two
// words; "device" the live device record; "LOCATION/ENCODER@ID" a history
// entry (a file of such a name is reached as "./LOCATION/ENCODER@ID"); any
// other word a record file.
int ParseSides(const std::vector<std::string>& words, std::vector<Side>& sides) {
  // Counts by index because "preset" takes the following word too: "preset 3 device" is three
  // words but two sides.
  for (size_t at = 0; at < words.size(); ++at) {
    Side side;
    side.name = words[at];
    if (words[at] == "preset") {
      // A trailing "preset" has no next word; the bounds test turns that into the same usage error
      // as a number out of range.
      const auto number =
          at + 1 < words.size() ? ParseInteger(words[at + 1], 1, database::kPresetCount) : std::nullopt;
      if (!number) {
        return UsageError("preset wants a number from 1 to 8" +
                          (at + 1 < words.size() ? ", not '" + words[at + 1] + "'" : std::string()));
      }
      // Stepping over the number here keeps the loop from taking it for a record file of that
      // name.
      side.name += " " + words[++at];
      side.source = Side::Source::kLive;
      side.preset = *number;
    } else if (words[at] == "device") {
      side.source = Side::Source::kLive;
      side.kind = RecordKind::kDevice;
    } else if (const size_t at_sign = words[at].rfind('@'); at_sign != std::string::npos &&
                                                            at_sign + 1 < words[at].size() &&
                                                            ParseEncoderName(words[at].substr(0, at_sign))) {
      // The last '@' divides the word, so "HALL/ENC@7" is entry "7" of HALL/ENC. With nothing
      // after the '@', or a front part that is no encoder name, the word falls through to the file
      // case.
      side.source = Side::Source::kHistory;
      side.encoder = *ParseEncoderName(words[at].substr(0, at_sign));
      side.entry = words[at].substr(at_sign + 1);
    } else {
      side.file = words[at];
    }
    sides.push_back(std::move(side));
  }
  // Counted in sides, not words: "preset 1 preset 2" passes with four words, "preset 1" fails with
  // two.
  if (sides.size() != 2) {
    return UsageError("diff compares two records, each a FILE, preset N, device or LOCATION/ENCODER@ID");
  }
  return kExitOk;
}

// Reads stop one byte beyond the largest record: enough to tell a record
// from anything else.
constexpr size_t kReadLimit = device::kDeviceRecordSize + 1;

// The record kind by the image's size, or the usage status after saying
// which sizes diff knows; the file's real size, as decode names it.
int KindOfImage(const fs::path& file, const std::vector<uint8_t>& image, RecordKind& kind) {
  // A file of 300 bytes arrives here cut to 297 and so matches neither size; cut to 296 it would
  // pass for a device record.
  if (image.size() == device::kPresetRecordSize) {
    kind = RecordKind::kPreset;
  } else if (image.size() == device::kDeviceRecordSize) {
    kind = RecordKind::kDevice;
  } else {
    // The sizes in the message are plain text and have to follow the two constants by hand.
    return UsageError("'" + file.string() + "' has " + FileSizeText(file, image.size(), kReadLimit) +
                      " bytes; diff knows device.dat (296) and preset files (200)");
  }
  return kExitOk;
}

// Answers kDiffTrouble for an unreadable file and the usage status for a size that fits no record;
// DiffCommand folds both into 2.
int LoadFileSide(Side& side) {
  auto content = common::ReadFileStart(side.file, kReadLimit);
  if (!content) {
    PrintError(common::OpenFailureText(side.file.string()));
    return kDiffTrouble;
  }
  side.image = std::move(*content);
  return KindOfImage(side.file, side.image, side.kind);
}

// Fails with a message of its own at each stage: no folder for the history, no such entry for this
// encoder, or an entry whose file cannot be loaded.
int LoadHistorySide(Side& side) {
  const auto root = history::HistoryStore::DefaultRoot();
  if (!root) {
    PrintError("tarvoctl: kein Verlauf: weder XDG_DATA_HOME noch HOME gesetzt");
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
  auto image = store.Load(*entry);
  if (!image) {
    PrintError(common::OpenFailureText(entry->file.string()));
    return kDiffTrouble;
  }
  side.image = std::move(*image);
  // The kind is judged from the bytes as for a file, so an entry of another size is refused before
  // PresetOf or DeviceOf sees it.
  return KindOfImage(entry->file, side.image, side.kind);
}

// The records of the encoder on the command line's connection, each read
// once however often the command line names it, as read-preset and
// read-device read them.
class LiveEncoder {
 public:
  // `global` is kept by reference, so the options must outlive this object; the target is owned.
  LiveEncoder(const GlobalOptions& global, Target target) : global_(global), target_(std::move(target)) {}

  bool Preset(int number, device::PresetRecord& record) {
    if (const auto found = presets_.find(number); found != presets_.end()) {
      record = found->second;
      return true;
    }
    // ReadPreset gets no number of its own, so the record has to carry it before the read.
    record.PresetNumber = number;
    // The database's copy, where there is one, gives the starting values. Nothing here depends on
    // that load succeeding; the read follows either way.
    if (target_.stored) {
      database::LocationDatabase(global_.db).LoadPresetRecord(*target_.stored, number, record);
    }
    // Messages and link maker are declared before the link and therefore destroyed after it.
    StderrMessages messages;
    LinkMaker links(global_, target_.settings);
    const auto link = links.Make(messages);
    // A failed read leaves before the history and the cache, so neither holds a half-read record
    // and a later call would try again.
    if (OperationStatus(device::ReadPreset(*link, record, nullptr), messages, *link) != kExitOk) {
      return false;
    }
    if (target_.stored) {
      KeepInHistory(global_, *target_.stored, history::Direction::kRead, history::RecordId{number},
                    record.ToBytes());
    }
    // Kept even for a target without a stored encoder. "preset 2 preset 2" thus reads once and
    // compares the record with its own copy.
    presets_[number] = record;
    return true;
  }

  // Works as Preset does, with one slot in place of the map. DiffCommand calls it for device sides
  // and also for the record that presets are shown with.
  bool Device(device::DeviceRecord& record) {
    if (device_) {
      record = *device_;
      return true;
    }
    if (target_.stored) {
      database::LocationDatabase(global_.db).LoadDeviceRecord(*target_.stored, record);
    }
    // Filled by the read along with the settings, but not used for the comparison.
    device::DeviceStatus status_values;
    StderrMessages messages;
    LinkMaker links(global_, target_.settings);
    const auto link = links.Make(messages);
    if (OperationStatus(device::ReadDeviceSettings(*link, record, status_values, nullptr), messages, *link) !=
        kExitOk) {
      return false;
    }
    if (target_.stored) {
      // The device record goes into the history as record 0, presets under their numbers 1 to 8.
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

// The image must hold at least a whole preset record, since first<N>() on a shorter span is
// undefined. KindOfImage has checked the exact size by then.
device::PresetRecord PresetOf(const std::vector<uint8_t>& image) {
  return device::PresetRecord::FromBytes(std::span(image).first<device::kPresetRecordSize>());
}

// Has the same precondition as PresetOf; StoredShownWith, which does not go through KindOfImage,
// tests the size itself.
device::DeviceRecord DeviceOf(const std::vector<uint8_t>& image) {
  return device::DeviceRecord::FromBytes(std::span(image).first<device::kDeviceRecordSize>());
}

// The device record presets are shown with when no side is live: the
// device.dat beside the first preset file, the --encoder's in the database,
// a history entry's encoder's, or the defaults (levels in kHz).
device::DeviceRecord StoredShownWith(const GlobalOptions& global, const std::vector<Side>& sides) {
  for (const Side& side : sides) {
    if (side.source == Side::Source::kFile) {
      // For a bare file name parent_path() is empty, which leads to the device file in the current
      // folder. The extra byte makes an overlong file fail the size test.
      const auto image = common::ReadFileStart(side.file.parent_path() / database::kDeviceFileName,
                                               device::kDeviceRecordSize + 1);
      if (image && image->size() == device::kDeviceRecordSize) {
        return DeviceOf(*image);
      }
      // Only the first file side is asked: for "a/p1 b/p2" the device file in b is not tried, even
      // if a has none.
      break;
    }
  }
  const database::LocationDatabase db(global.db);
  device::DeviceRecord record;
  if (global.encoder) {
    // An --encoder that does not parse is passed over here without a message, and the history
    // sides get their turn.
    if (const auto ref = ParseEncoderName(*global.encoder); ref && db.LoadDeviceRecord(*ref, record)) {
      return record;
    }
  }
  for (const Side& side : sides) {
    if (side.source == Side::Source::kHistory && db.LoadDeviceRecord(side.encoder, record)) {
      return record;
    }
  }
  // A fresh record instead of `record`, so nothing a failed load may have left there can show.
  return device::DeviceRecord{};
}

}  // namespace

int DiffCommand(const Invocation& call) {
  std::vector<Side> sides;
  if (const int status = ParseSides(call.arguments.positional, sides)) {
    return status;
  }
  bool live = false;
  for (Side& side : sides) {
    int status = kExitOk;
    if (side.source == Side::Source::kFile) {
      status = LoadFileSide(side);
    } else if (side.source == Side::Source::kHistory) {
      status = LoadHistorySide(side);
    } else {
      // Live sides are only noted here; a missing file or mismatched kinds end the command before
      // the encoder is read.
      live = true;
    }
    if (status != kExitOk) {
      // Every failed load becomes 2, because 1 would tell a script that the records differ.
      return kDiffTrouble;
    }
  }
  if (sides[0].kind != sides[1].kind) {
    return UsageError("diff compares two presets or two device records, not a preset with a device record");
  }

  // Holds a value whenever a side is live, which the `encoder->` calls below count on. One object
  // serves both sides, so they share its cache.
  std::optional<LiveEncoder> encoder;
  if (live) {
    Target target;
    if (ResolveTarget(call.global, target) != kExitOk) {
      return kDiffTrouble;
    }
    encoder.emplace(call.global, std::move(target));
  }
  compare::RecordComparison comparison;
  if (sides[0].kind == RecordKind::kPreset) {
    device::PresetRecord records[2];
    for (size_t index = 0; index < 2; ++index) {
      if (sides[index].source != Side::Source::kLive) {
        records[index] = PresetOf(sides[index].image);
      } else if (!encoder->Preset(sides[index].preset, records[index])) {
        return kDiffTrouble;
      }
    }
    device::DeviceRecord shown_with;
    // One live side is enough for both presets to be shown with the live device record, even if
    // the other is a file. That takes a further read, and its failure ends the diff.
    if (encoder) {
      if (!encoder->Device(shown_with)) {
        return kDiffTrouble;
      }
    } else {
      shown_with = StoredShownWith(call.global, sides);
    }
    comparison = compare::ComparePresets(records[0], records[1], shown_with);
  } else {
    device::DeviceRecord records[2];
    for (size_t index = 0; index < 2; ++index) {
      if (sides[index].source != Side::Source::kLive) {
        records[index] = DeviceOf(sides[index].image);
      } else if (!encoder->Device(records[index])) {
        return kDiffTrouble;
      }
    }
    comparison = compare::CompareDevices(records[0], records[1]);
  }

  // Adds the equal fields to the output; the exit status does not depend on it.
  const bool every = call.arguments.Has("--all");
  const std::vector<FieldText> fields = FieldTexts(comparison, every);
  if (call.arguments.Has("--json")) {
    PrintOut(DiffJson(fields, comparison.Same()));
  } else {
    // `every` also asks for the marks: without --all each row differs, with it "* " has to pick
    // out those that do.
    PrintOut(DiffTable(fields, sides[0].name, sides[1].name, every));
  }
  // Goes by the comparison and not by the list, which --all fills even for equal records.
  // kExitFailure is diff's 1 here.
  return comparison.Same() ? kExitOk : kExitFailure;
}

int AuditEncoder(const GlobalOptions& global, const FleetEncoder& encoder, CountingSink& messages,
                 EncoderAudit& audit) {
  // The encoder's name goes in front as a prefix, to tell the encoders of one run apart.
  LinkMaker links(global, encoder.settings, common::ShownName(encoder.name) + ": ");
  // Captures `links` by reference, so the factory must not be kept beyond this call.
  const fleet::LinkFactory make_link = [&links](MessageSink& sink) { return links.Make(sink); };
  fleet::EncoderRecords read;
  if (!fleet::AuditEncoder(database::LocationDatabase(global.db), encoder.ref, make_link, messages, audit,
                           read)) {
    return kExitFailure;
  }
  // Reached only when the whole audit succeeded; after a failure none of the encoder's records go
  // into the history.
  KeepRecordsInHistory(global, encoder.ref, history::Direction::kRead, read);
  return kExitOk;
}

namespace {

// Counts encoders, not fields: 0 adds nothing, 1 gives "; 1 differs from the database", 3 gives ";
// 3 differ from the database".
std::string DifferingClause(size_t differing) {
  if (differing == 0) {
    return {};
  }
  return "; " + std::to_string(differing) + (differing == 1 ? " differs" : " differ") + " from the database";
}

}  // namespace

int AuditCommand(const Invocation& call) {
  if (!call.arguments.Has("--all")) {
    return UsageError("audit works on the whole database: --all");
  }
  OutputChoice output;
  if (const int status = ReadOutputChoice(call.arguments, output)) {
    return status;
  }
  // A copy, since a folder given as LOCATIONDATA replaces `db` for everything that follows.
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
  // One slot per encoder, sized before the run so that no slot moves while the jobs write to them.
  std::vector<EncoderAudit> audits(fleet.size());
  const FleetOutcome outcome =
      RunOverFleet(global, fleet, jobs, false, [&](const FleetEncoder& encoder, CountingSink& messages) {
        // The slot's number is the encoder's distance from the start of `fleet`, 2 for fleet[2].
        // This holds only while the callback gets references to the elements themselves, not
        // copies.
        EncoderAudit& audit = audits[static_cast<size_t>(&encoder - fleet.data())];
        return AuditEncoder(global, encoder, messages, audit);
      });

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
      // Records read before the failure are dropped, so a partial audit is not reported as
      // findings.
      audit.records.clear();
    } else if (!audit.Matches()) {
      ++differing;
    }
    // Moves the slot out; from here on `done` is what counts, and it is shorter than `fleet` if
    // some encoders never started.
    done.push_back(std::move(audit));
  }
  if (output.prometheus) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::vector<EncoderMetrics> metrics;
    // `at` runs through `done` and `index` through the fleet. If the second of three encoders
    // never started, index 2 belongs to done[1], so the skip must match the one in the loop above.
    for (size_t index = 0, at = 0; index < fleet.size(); ++index) {
      if (!outcome.results[index]) {
        continue;
      }
      const EncoderAudit& audit = done[at++];
      // A failed encoder gets no number of differences, as 0 would read like a match.
      metrics.push_back({fleet[index].ref.location, fleet[index].ref.encoder, !audit.failure, std::nullopt,
                         audit.failure ? std::nullopt : std::optional(audit.Differing())});
    }
    if (!DeliverOutput(output, PrometheusText(metrics, now.count()))) {
      return kExitFailure;
    }
  } else if (call.arguments.Has("--json")) {
    PrintOut(AuditJson(done));
  } else {
    std::string lines;
    for (const EncoderAudit& audit : done) {
      // Empty for a failed encoder, which therefore appears on stdout only in the summary's count.
      lines += AuditLine(audit);
    }
    PrintOut(lines + fleet::FormatSummary(fleet.size(), outcome.ok, outcome.failed) +
             DifferingClause(differing) + "\n");
  }
  // Differences turn success into failure but never replace a status the run itself has set.
  if (outcome.status == kExitOk && differing != 0) {
    return kExitFailure;
  }
  return outcome.status;
}

}  // namespace tarvo::ctl
