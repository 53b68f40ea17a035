#include "tools/tarvoctl/commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/file_save.h"
#include "config/device/operations.h"
#include "config/device/real_value.h"
#include "config/device/records.h"
#include "config/link/device_link.h"
#include "config/link/line_profile.h"
#include "config/link/link_messages.h"
#include "config/link/serial_channel.h"
#include "config/shell/location_database.h"
#include "controls/ping.h"
#include "setup/assignment_table.h"
#include "setup/send_worker.h"
#include "setup/settings.h"
#include "setup/store/qt/settings_store.h"
#include "setup/test_worker.h"
#include "tools/tarvoctl/clock_text.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet.h"
#include "tools/tarvoctl/record_text.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using link::ConnectionSettings;
using shell::EncoderRef;

constexpr int kSpeedIndexCount = 6;
constexpr int kDefaultSpeedIndex = 3;  // 9600 baud
constexpr int kLongestIntervalMs = 3'600'000;
constexpr int kMostCycles = 1'000'000;

void PrintOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void PrintError(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::optional<int> SpeedIndexOf(int baud) {
  for (int index = 0; index < kSpeedIndexCount; ++index) {
    if (link::BaudForSpeedIndex(index) == baud) {
      return index;
    }
  }
  return std::nullopt;
}

// Where the connection came from: the settings, and the database entry when
// --encoder named one (its record files are then the starting values, as
// the configuration program has them loaded when it reads the encoder).
struct Target {
  ConnectionSettings settings;
  std::optional<EncoderRef> stored;
};

std::optional<EncoderRef> ParseEncoderName(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    return std::nullopt;
  }
  EncoderRef ref{std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
  if (!shell::IsPlainFolderName(ref.location) || !shell::IsPlainFolderName(ref.encoder)) {
    return std::nullopt;
  }
  return ref;
}

fs::path ConnectionFilePath(const shell::LocationDatabase& db, const EncoderRef& ref) {
  return db.EncoderFolder(ref).value_or(db.Root()) / shell::kConnectionFileName;
}

// The encoder's connection from tcp.txt, or the failure's exit status after
// its message.
int ReadStoredConnection(const shell::LocationDatabase& db, const EncoderRef& ref,
                         ConnectionSettings& settings, int failure_status, const std::string& prefix = {}) {
  if (db.ReadConnectionSettings(ref, settings) != 0) {
    PrintError(prefix + setup::OpenFailureText(ConnectionFilePath(db, ref).string()));
    return failure_status;
  }
  return kExitOk;
}

int ApplyOverrides(const GlobalOptions& global, ConnectionSettings& settings) {
  if (global.speed) {
    const auto index = SpeedIndexOf(*global.speed);
    if (!index) {
      return UsageError("speed " + std::to_string(*global.speed) +
                        " is not one of 1200, 2400, 4800, 9600, 19200, 38400");
    }
    settings.SpeedIndex = *index;
  }
  if (global.ack) {
    settings.ReadAck = *global.ack ? 1 : 0;
  }
  return kExitOk;
}

int ResolveTarget(const GlobalOptions& global, Target& target) {
  const int given =
      int{global.tcp.has_value()} + int{global.serial.has_value()} + int{global.encoder.has_value()};
  if (given != 1) {
    return UsageError(given == 0 ? "this command needs a connection: --tcp, --serial or --encoder"
                                 : "give only one of --tcp, --serial and --encoder");
  }
  ConnectionSettings& settings = target.settings;
  settings.SpeedIndex = kDefaultSpeedIndex;
  settings.ReadAck = 1;
  if (global.tcp) {
    const size_t colon = global.tcp->rfind(':');
    const auto port = colon == std::string::npos
                          ? std::nullopt
                          : ParseInteger(std::string_view(*global.tcp).substr(colon + 1), 1, 65535);
    if (!port || colon == 0) {
      return UsageError("--tcp wants HOST:PORT, not '" + *global.tcp + "'");
    }
    if (global.speed) {
      return UsageError("--speed belongs to a serial connection");
    }
    settings.PortName = std::string(link::kTcpPortName);
    settings.IpAddress = global.tcp->substr(0, colon);
    settings.TcpPort = std::to_string(*port);
  } else if (global.serial) {
    settings.PortName = *global.serial;
  } else {
    const auto ref = ParseEncoderName(*global.encoder);
    if (!ref) {
      return UsageError("--encoder wants LOCATION/ENCODER, not '" + *global.encoder + "'");
    }
    const shell::LocationDatabase db(global.db);
    if (const int status = ReadStoredConnection(db, *ref, settings, kExitUsage); status != kExitOk) {
      return status;
    }
    target.stored = ref;
  }
  return ApplyOverrides(global, settings);
}

// Makes one configured link per operation, as the configuration program's
// main window does.
class LinkMaker {
 public:
  // `log_prefix` goes before every port log line (the encoder's name in a
  // fleet run).
  LinkMaker(const GlobalOptions& global, ConnectionSettings settings, std::string log_prefix = {})
      : settings_(std::move(settings)), log_(global.log), frame_log_(std::move(log_prefix)) {
    if (global.answer_timeout_ms) {
      timings_.tcp_frame_wait = std::chrono::milliseconds(*global.answer_timeout_ms);
      timings_.serial_silence = std::chrono::milliseconds(*global.answer_timeout_ms);
    }
  }

  std::unique_ptr<link::DeviceLink> Make(MessageSink& messages) {
    return std::make_unique<link::DeviceLink>(settings_, link::LoadLineProfile(), timings_, messages,
                                              log_ ? &frame_log_ : nullptr);
  }

 private:
  ConnectionSettings settings_;
  link::LinkTimings timings_;
  bool log_;
  StderrFrameLog frame_log_;
};

// Every failed operation says why: the ones the configuration program lets
// fail silently (a port that does not open for a write or a clock
// operation) get the message the read operations show.
int OperationStatus(int result, CountingSink& messages, const link::DeviceLink& used) {
  if (result == 0) {
    return kExitOk;
  }
  if (messages.Count() == 0) {
    messages.ShowWarning(link::CannotOpenText(used.PortName()));
  }
  return kExitFailure;
}

// A record file of exactly `size` bytes, or the usage status after the message.
int LoadImage(const fs::path& path, size_t size, std::string_view kind, std::vector<uint8_t>& bytes) {
  auto content = common::ReadFileStart(path, size + 1);
  if (!content) {
    PrintError(setup::OpenFailureText(path.string()));
    return kExitUsage;
  }
  if (content->size() != size) {
    return UsageError("'" + path.string() + "' has " + std::to_string(content->size()) + " bytes; " +
                      std::string(kind) + " has " + std::to_string(size));
  }
  bytes = std::move(*content);
  return kExitOk;
}

// The file size and the words for it in a usage message, per record.
template <typename Record>
struct RecordFile;
template <>
struct RecordFile<device::PresetRecord> {
  static constexpr size_t kSize = device::kPresetRecordSize;
  static constexpr std::string_view kKind = "a preset file";
};
template <>
struct RecordFile<device::DeviceRecord> {
  static constexpr size_t kSize = device::kDeviceRecordSize;
  static constexpr std::string_view kKind = "device.dat";
};

// A whole record file into `record`, or the usage status after the message.
template <typename Record>
int LoadRecord(const fs::path& path, Record& record) {
  std::vector<uint8_t> image;
  if (const int status = LoadImage(path, RecordFile<Record>::kSize, RecordFile<Record>::kKind, image)) {
    return status;
  }
  record = Record::FromBytes(std::span(image).template first<RecordFile<Record>::kSize>());
  return kExitOk;
}

int StoreImage(const fs::path& path, std::span<const uint8_t> bytes, MessageSink& messages) {
  if (!common::SaveFile(path, bytes)) {
    messages.ShowWarning(setup::SaveFailureText(path.string()));
    return kExitFailure;
  }
  return kExitOk;
}

std::optional<int> PresetNumber(const CommandArguments& arguments) {
  return ParseInteger(arguments.positional.at(0), 1, shell::kPresetCount);
}

// Applies "--set NAME=VALUE" options to a record by the record's field table;
// values are in the unit the field is kept in (levels in kHz). Answers the
// usage status after a message for an unknown field or value.
template <typename Record, size_t N>
int ApplySettings(const CommandArguments& arguments, const std::array<device::RecordField<Record>, N>& fields,
                  Record& record) {
  for (const std::string& assignment : arguments.All("--set")) {
    const size_t equals = assignment.find('=');
    const std::string_view name = std::string_view(assignment).substr(0, equals);
    const auto field =
        std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
    if (equals == std::string::npos || field == fields.end() || field->count != 1) {
      return UsageError("--set wants NAME=VALUE with the name of a single field, not '" + assignment + "'");
    }
    const std::string_view text = std::string_view(assignment).substr(equals + 1);
    const auto value = device::ParseRealValue(text);
    if (!value || (field->kind == device::FieldKind::kInt32 && !ParseInteger(text, INT32_MIN, INT32_MAX))) {
      return UsageError("'" + std::string(text) + "' is no value for " + std::string(name));
    }
    field->SetDouble(record, *value);
  }
  return kExitOk;
}

TextForm FormOf(const CommandArguments& arguments) {
  return arguments.Has("--json") ? TextForm::kJson : TextForm::kReadable;
}

// --- backup and restore --------------------------------------------------

struct EncoderRecords {
  std::array<device::PresetRecord, shell::kPresetCount> presets{};
  device::DeviceRecord device{};
};

void LoadStartingValues(const GlobalOptions& global, const std::optional<EncoderRef>& stored,
                        EncoderRecords& records) {
  const shell::LocationDatabase db(global.db);
  for (int number = 1; number <= shell::kPresetCount; ++number) {
    auto& preset = records.presets[static_cast<size_t>(number - 1)];
    preset.PresetNumber = number;
    if (stored) {
      db.LoadPresetRecord(*stored, number, preset);
    }
  }
  if (stored) {
    db.LoadDeviceRecord(*stored, records.device);
  }
}

// All eight presets, then the device record; stops at the first failure.
int ReadEncoder(LinkMaker& links, CountingSink& messages, EncoderRecords& records) {
  for (auto& preset : records.presets) {
    const auto link = links.Make(messages);
    if (const int status = OperationStatus(device::ReadPreset(*link, preset, nullptr), messages, *link)) {
      return status;
    }
  }
  device::DeviceStatus status_values;
  const auto link = links.Make(messages);
  return OperationStatus(device::ReadDeviceSettings(*link, records.device, status_values, nullptr), messages,
                         *link);
}

// The files are written only once every record has been read.
int WriteBackupFiles(const fs::path& folder, const EncoderRecords& records, MessageSink& messages) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    messages.ShowWarning(setup::SaveFailureText(folder.string()));
    return kExitFailure;
  }
  for (int number = 1; number <= shell::kPresetCount; ++number) {
    const auto image = records.presets[static_cast<size_t>(number - 1)].ToBytes();
    if (const int status = StoreImage(folder / shell::PresetFileName(number), image, messages)) {
      return status;
    }
  }
  return StoreImage(folder / shell::kDeviceFileName, records.device.ToBytes(), messages);
}

int BackupOne(const GlobalOptions& global, const Target& target, const fs::path& folder,
              CountingSink& messages, const std::string& log_prefix = {}) {
  EncoderRecords records;
  LoadStartingValues(global, target.stored, records);
  LinkMaker links(global, target.settings, log_prefix);
  if (const int status = ReadEncoder(links, messages, records)) {
    return status;
  }
  return WriteBackupFiles(folder, records, messages);
}

// --- every encoder of the database -----------------------------------------

constexpr int kMostJobs = 256;
constexpr int kExitInterrupted = 130;  // as a shell reports a command ended by Ctrl+C

// One encoder of the database, its connection read and the command line's
// overrides applied, or why its connection file could not be read.
struct FleetEncoder {
  std::string name;  // LOCATION/ENCODER
  Target target;
  std::optional<std::string> unreadable;
};

// Every encoder of the database in its order, or the usage status after its
// message (a connection on the command line, no encoders, a wrong --jobs or
// --speed).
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
  ConnectionSettings probe;
  if (const int status = ApplyOverrides(global, probe)) {
    return status;
  }
  const shell::LocationDatabase db(global.db);
  for (const auto& location : db.ListLocations()) {
    for (const auto& encoder : db.ListEncoders(location)) {
      FleetEncoder& entry = fleet.emplace_back();
      entry.name = std::string(location).append("/").append(encoder);
      entry.target.stored = EncoderRef{location, encoder};
      if (db.ReadConnectionSettings(*entry.target.stored, entry.target.settings) != 0) {
        entry.unreadable = setup::OpenFailureText(ConnectionFilePath(db, *entry.target.stored).string());
      } else {
        ApplyOverrides(global, entry.target.settings);
      }
    }
  }
  if (fleet.empty()) {
    return UsageError("no encoders below '" + db.Root().string() + "'");
  }
  return kExitOk;
}

// The operation on one encoder, with its own message sink: the answer is
// ok, or the first message of its failure.
using EncoderOperation = std::function<int(const FleetEncoder&, CountingSink&)>;

std::vector<FleetTask> FleetTasks(const std::vector<FleetEncoder>& fleet, const EncoderOperation& operation) {
  std::vector<FleetTask> tasks;
  tasks.reserve(fleet.size());
  for (const FleetEncoder& encoder : fleet) {
    FleetTask& task = tasks.emplace_back();
    task.name = encoder.name;
    const ConnectionSettings& settings = encoder.target.settings;
    if (!encoder.unreadable && !settings.UsesTcp()) {
      task.exclusive_port = settings.PortName;
    }
    task.run = [&encoder, &operation] {
      if (encoder.unreadable) {
        return FleetResult{false, *encoder.unreadable};
      }
      KeptMessage messages;
      if (operation(encoder, messages) == kExitOk) {
        return FleetResult{true, {}};
      }
      return FleetResult{false, messages.Count() != 0 ? messages.Text() : "failed"};
    };
  }
  return tasks;
}

struct FleetOutcome {
  std::vector<std::optional<FleetResult>> results;
  int status = kExitOk;
  size_t ok = 0;
  size_t failed = 0;
};

// Runs the operation over the fleet with the progress line and the result
// lines; `print_ok` false leaves the successes to the caller's table.
FleetOutcome RunOverFleet(const GlobalOptions& global, const std::vector<FleetEncoder>& fleet, int jobs,
                          bool print_ok, const EncoderOperation& operation) {
  const std::vector<FleetTask> tasks = FleetTasks(fleet, operation);
  // The progress line and the port log would fight over the same lines.
  FleetConsole console(tasks, print_ok, StderrIsTerminal() && !global.log);
  const std::atomic<bool>& interrupted = CatchInterrupt();
  FleetOutcome outcome;
  outcome.results = RunFleet(tasks, jobs, interrupted, console);
  console.Close(outcome.results);
  for (const auto& result : outcome.results) {
    if (result) {
      ++(result->ok ? outcome.ok : outcome.failed);
    }
  }
  if (outcome.ok + outcome.failed < fleet.size()) {
    PrintError("tarvoctl: interrupted; " + std::to_string(fleet.size() - outcome.ok - outcome.failed) +
               " encoders not started");
    outcome.status = kExitInterrupted;
  } else {
    outcome.status = outcome.failed == 0 ? kExitOk : kExitFailure;
  }
  return outcome;
}

int BackupAll(const Invocation& call, const fs::path& folder) {
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "backup", fleet, jobs)) {
    return status;
  }
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, true, [&](const FleetEncoder& encoder, CountingSink& messages) {
        const EncoderRef& ref = *encoder.target.stored;
        return BackupOne(call.global, encoder.target, folder / ref.location / ref.encoder, messages,
                         encoder.name + ": ");
      });
  PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  return outcome.status;
}

// One row of get-clock --all.
struct ClockRow {
  device::ClockValues clock{};
  std::optional<long long> drift;
};

int GetClockAll(const Invocation& call) {
  std::vector<FleetEncoder> fleet;
  int jobs = 1;
  if (const int status = ListFleet(call.global, call.arguments, "get-clock", fleet, jobs)) {
    return status;
  }
  std::vector<ClockRow> rows(fleet.size());
  const FleetOutcome outcome =
      RunOverFleet(call.global, fleet, jobs, false, [&](const FleetEncoder& encoder, CountingSink& messages) {
        ClockRow& row = rows[static_cast<size_t>(&encoder - fleet.data())];
        LinkMaker links(call.global, encoder.target.settings, encoder.name + ": ");
        const auto link = links.Make(messages);
        const auto before = std::chrono::system_clock::now();
        const int result = device::ReadClock(*link, row.clock, nullptr);
        const auto after = std::chrono::system_clock::now();
        row.drift = ClockDriftSeconds(row.clock, before + (after - before) / 2);
        return OperationStatus(result, messages, *link);
      });
  std::vector<ClockTableRow> table;
  for (size_t index = 0; index < fleet.size(); ++index) {
    const auto& result = outcome.results[index];
    if (result) {
      table.push_back({fleet[index].name, result->ok ? std::optional(rows[index].clock) : std::nullopt,
                       rows[index].drift, result->message});
    }
  }
  if (call.arguments.Has("--json")) {
    PrintOut(ClockTableJson(table));
  } else {
    PrintOut(ClockTableText(table));
    PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  }
  return outcome.status;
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
        clock.OffsetCode = offset_code;
        LinkMaker links(call.global, encoder.target.settings, encoder.name + ": ");
        const auto link = links.Make(messages);
        return OperationStatus(device::WriteClock(*link, clock, nullptr), messages, *link);
      });
  PrintOut(FormatSummary(fleet.size(), outcome.ok, outcome.failed) + "\n");
  return outcome.status;
}

}  // namespace

int UsageError(std::string_view text) {
  PrintError("tarvoctl: " + std::string(text) + " (see tarvoctl --help)");
  return kExitUsage;
}

int ReadDeviceCommand(const Invocation& call) {
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  device::DeviceRecord record;
  if (target.stored) {
    shell::LocationDatabase(call.global.db).LoadDeviceRecord(*target.stored, record);
  }
  device::DeviceStatus status_values;
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  const int result = device::ReadDeviceSettings(*link, record, status_values, nullptr);
  if (const int status = OperationStatus(result, messages, *link)) {
    return status;
  }
  if (const auto file = call.arguments.Value("-o")) {
    if (const int status = StoreImage(*file, record.ToBytes(), messages)) {
      return status;
    }
  }
  PrintOut(DeviceText(record, status_values, FormOf(call.arguments)));
  return kExitOk;
}

int WriteDeviceCommand(const Invocation& call) {
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  device::DeviceRecord record;
  if (const int status = LoadRecord(call.arguments.positional.at(0), record)) {
    return status;
  }
  if (const int status = ApplySettings(call.arguments, device::kDeviceFields, record)) {
    return status;
  }
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  return OperationStatus(device::WriteDeviceSettings(*link, record, nullptr), messages, *link);
}

int ReadPresetCommand(const Invocation& call) {
  const auto number = PresetNumber(call.arguments);
  if (!number) {
    return UsageError("preset number '" + call.arguments.positional.at(0) + "' is outside 1 to 8");
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  device::PresetRecord record;
  record.PresetNumber = *number;
  if (target.stored) {
    shell::LocationDatabase(call.global.db).LoadPresetRecord(*target.stored, *number, record);
  }
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  if (const int status = OperationStatus(device::ReadPreset(*link, record, nullptr), messages, *link)) {
    return status;
  }
  if (const auto file = call.arguments.Value("-o")) {
    if (const int status = StoreImage(*file, record.ToBytes(), messages)) {
      return status;
    }
  }
  PrintOut(PresetText(record, FormOf(call.arguments)));
  return kExitOk;
}

int WritePresetCommand(const Invocation& call) {
  const auto number = PresetNumber(call.arguments);
  if (!number) {
    return UsageError("preset number '" + call.arguments.positional.at(0) + "' is outside 1 to 8");
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  device::PresetRecord record;
  if (const int status = LoadRecord(call.arguments.positional.at(1), record)) {
    return status;
  }
  if (const int status = ApplySettings(call.arguments, device::kPresetFields, record)) {
    return status;
  }
  // The number on the command line decides, as the file name does in the database.
  record.PresetNumber = *number;
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  return OperationStatus(device::WritePreset(*link, record, nullptr), messages, *link);
}

// --jobs only means something for a fleet.
int RefuseJobsWithoutAll(const CommandArguments& arguments) {
  if (arguments.Value("--jobs") && !arguments.Has("--all")) {
    return UsageError("--jobs goes with --all");
  }
  return kExitOk;
}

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
  device::ClockValues clock;
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  const auto before = std::chrono::system_clock::now();
  const int result = device::ReadClock(*link, clock, nullptr);
  const auto after = std::chrono::system_clock::now();
  if (const int status = OperationStatus(result, messages, *link)) {
    return status;
  }
  if (call.arguments.Has("--json")) {
    PrintOut(ClockJson(clock, ClockDriftSeconds(clock, before + (after - before) / 2)));
  } else {
    PrintOut(FormatClock(clock) + "\n");
  }
  return kExitOk;
}

int SetClockCommand(const Invocation& call) {
  if (const int status = RefuseJobsWithoutAll(call.arguments)) {
    return status;
  }
  const std::string when = call.arguments.positional.empty() ? "now" : call.arguments.positional[0];
  std::optional<device::ClockValues> clock = when == "now" ? LocalClockNow() : ParseClockTime(when);
  if (!clock) {
    return UsageError("'" + when + "' is no date and time YYYY-MM-DDTHH:MM:SS between 2000 and 2099");
  }
  if (const auto offset_text = call.arguments.Value("--offset")) {
    const auto offset = ParseOffset(*offset_text);
    if (!offset) {
      return UsageError("offset '" + *offset_text + "' is not ±H:MM in half hours from -12:00 to +12:00");
    }
    clock->OffsetCode = *offset;
  }
  if (call.arguments.Has("--all")) {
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
  PrintOut(FormatClock(*clock) + "\n");
  return kExitOk;
}

int DynCommand(const Invocation& call) {
  const auto count_text = call.arguments.Value("--count").value_or("1");
  const auto interval_text = call.arguments.Value("--interval").value_or("100");
  const auto count = ParseInteger(count_text, 1, kMostCycles);
  const auto interval = ParseInteger(interval_text, 0, kLongestIntervalMs);
  if (!count || !interval) {
    return UsageError(!count ? "--count wants 1 to 1000000 cycles" : "--interval wants 0 to 3600000 ms");
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  // One link for the whole run, opened here, as the measurement keeps it.
  const auto link = links.Make(messages);
  if (link->OpenLink() != 0) {
    return OperationStatus(-1, messages, *link);
  }
  device::DynamicReadings readings{};
  for (int cycle = 0; cycle < *count; ++cycle) {
    if (cycle != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(*interval));
    }
    if (device::ReadDynamicValues(*link, device::kDynamicFirstSet, readings) != 0 ||
        device::ReadDynamicValues(*link, device::kDynamicSecondSet, readings) != 0) {
      return OperationStatus(-1, messages, *link);
    }
    PrintOut(DynamicText(readings));
  }
  link->CloseLink();
  return kExitOk;
}

int BackupCommand(const Invocation& call) {
  if (const int status = RefuseJobsWithoutAll(call.arguments)) {
    return status;
  }
  const fs::path folder = call.arguments.positional.at(0);
  if (call.arguments.Has("--all")) {
    return BackupAll(call, folder);
  }
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  StderrMessages messages;
  return BackupOne(call.global, target, folder, messages);
}

int RestoreCommand(const Invocation& call) {
  const fs::path folder = call.arguments.positional.at(0);
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  // Every file is checked before the first byte goes to the encoder.
  EncoderRecords records;
  for (int number = 1; number <= shell::kPresetCount; ++number) {
    auto& preset = records.presets[static_cast<size_t>(number - 1)];
    if (const int status = LoadRecord(folder / shell::PresetFileName(number), preset)) {
      return status;
    }
    preset.PresetNumber = number;
  }
  if (const int status = LoadRecord(folder / shell::kDeviceFileName, records.device)) {
    return status;
  }

  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  for (const auto& preset : records.presets) {
    const auto link = links.Make(messages);
    if (const int status = OperationStatus(device::WritePreset(*link, preset, nullptr), messages, *link)) {
      return status;
    }
  }
  const auto link = links.Make(messages);
  return OperationStatus(device::WriteDeviceSettings(*link, records.device, nullptr), messages, *link);
}

int DecodeCommand(const Invocation& call) {
  const fs::path path = call.arguments.positional.at(0);
  constexpr size_t kLargestKnownFile = device::kDeviceRecordSize;
  const auto content = common::ReadFileStart(path, kLargestKnownFile + 1);
  if (!content) {
    PrintError(setup::OpenFailureText(path.string()));
    return kExitUsage;
  }
  if (KindOfSize(content->size()) == FileKind::kUnknown) {
    return UsageError("'" + path.string() + "' has " + std::to_string(content->size()) +
                      " bytes; decode knows device.dat (296), preset files (200) and assignment files (288)");
  }
  PrintOut(DecodeText(*content, FormOf(call.arguments)));
  return kExitOk;
}

int PingCommand(const Invocation& call) {
  const auto timeout = ParseInteger(
      call.arguments.Value("--timeout").value_or(std::to_string(controls::kPingTimeoutMs)), 1, 60'000);
  if (!timeout) {
    return UsageError("--timeout wants 1 to 60000 ms");
  }
  controls::PingReply reply;
  const bool answered = controls::Ping(call.arguments.positional.at(0), reply, controls::kPingTimeToLive,
                                       static_cast<uint32_t>(*timeout), controls::kPingDataSize);
  const std::string text = controls::PingResultText(answered, reply);
  if (!answered) {
    PrintError(text);
    return kExitFailure;
  }
  PrintOut(text + "\n");
  return kExitOk;
}

namespace {

// The setup program's port settings from its settings file, with the port,
// speed and answer time-out the command line names.
setup::LinkSettings SetupLinkSettings(const GlobalOptions& global, setup::SettingsStore& store) {
  setup::LinkSettings settings = setup::ReadLinkSettings(store);
  if (global.serial) {
    settings.port_name = *global.serial;
  }
  if (global.speed) {
    settings.speed = *global.speed;
  }
  if (global.answer_timeout_ms) {
    settings.ack_timeout_ms = *global.answer_timeout_ms;
  }
  return settings;
}

int RefuseConfigConnection(const GlobalOptions& global) {
  if (global.tcp || global.encoder) {
    return UsageError("the setup program's commands work over --serial only");
  }
  return kExitOk;
}

std::optional<unsigned> ParseGroups(std::string_view text) {
  unsigned groups = 0;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    if (word == "leds") {
      groups |= setup::kSendLeds;
    } else if (word == "relays") {
      groups |= setup::kSendRelays;
    } else if (word == "inputs") {
      groups |= setup::kSendInputs;
    } else {
      return std::nullopt;
    }
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return groups == 0 ? std::nullopt : std::optional(groups);
}

}  // namespace

int SendAssignmentsCommand(const Invocation& call) {
  if (const int status = RefuseConfigConnection(call.global)) {
    return status;
  }
  const auto groups_text = call.arguments.Value("--groups").value_or("leds,relays,inputs");
  const auto groups = ParseGroups(groups_text);
  if (!groups) {
    return UsageError("--groups wants a comma-separated choice of leds, relays, inputs, not '" + groups_text +
                      "'");
  }
  StderrMessages messages;
  setup::SendJob job;
  if (job.table.LoadFile(call.arguments.positional.at(0), &messages) != 0) {
    return kExitUsage;
  }
  setup::QtSettingsStore store(setup::QtSettingsStore::DefaultPath());
  job.settings = SetupLinkSettings(call.global, store);
  job.groups = *groups;
  // The dialog's "ACK Frame lesen" starts unticked.
  job.read_ack = call.arguments.Has("--ack") || call.global.ack.value_or(false);
  SendLines lines;
  StderrFrameLog frame_log;
  setup::RunSend(job, lines, call.global.log ? &frame_log : nullptr);
  if (lines.FirstFailure()) {
    PrintError(*lines.FirstFailure());
    return kExitFailure;
  }
  return kExitOk;
}

int DetectSpeedCommand(const Invocation& call) {
  if (const int status = RefuseConfigConnection(call.global)) {
    return status;
  }
  if (call.global.speed) {
    return UsageError("detect-speed finds the speed itself; leave out --speed");
  }
  setup::QtSettingsStore store(setup::QtSettingsStore::DefaultPath());
  setup::TestJob job;
  job.settings = SetupLinkSettings(call.global, store);
  TestStatusLines status;
  setup::RunTest(job, status, &store);
  if (!status.Speed()) {
    PrintError(status.LastStatus());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace tarvo::ctl
