#include "tools/tarvoctl/commands.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "common/file_save.h"
#include "config/database/location_database.h"
#include "config/device/operations.h"
#include "config/device/records.h"
#include "config/fleet/encoder_backup.h"
#include "controls/ping.h"
#include "tools/tarvoctl/clock_text.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_commands.h"
#include "tools/tarvoctl/history_keeping.h"
#include "tools/tarvoctl/range_check.h"
#include "tools/tarvoctl/record_files.h"
#include "tools/tarvoctl/record_text.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;

constexpr int kLongestIntervalMs = 3'600'000;
constexpr int kMostCycles = 1'000'000;

std::optional<int> PresetNumber(const CommandArguments& arguments) {
  return ParseInteger(arguments.positional.at(0), 1, database::kPresetCount);
}

TextForm FormOf(const CommandArguments& arguments) {
  return arguments.Has("--json") ? TextForm::kJson : TextForm::kReadable;
}

}  // namespace

int ReadDeviceCommand(const Invocation& call) {
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  device::DeviceRecord record;
  if (target.stored) {
    database::LocationDatabase(call.global.db).LoadDeviceRecord(*target.stored, record);
  }
  device::DeviceStatus status_values;
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  const int result = device::ReadDeviceSettings(*link, record, status_values, nullptr);
  if (const int status = OperationStatus(result, messages, *link)) {
    return status;
  }
  if (target.stored) {
    KeepInHistory(call.global, *target.stored, history::Direction::kRead, history::RecordId{0},
                  record.ToBytes());
  }
  if (const auto file = call.arguments.Value("-o")) {
    if (const int status = StoreImage(*file, record.ToBytes(), messages)) {
      return status;
    }
  }
  PrintOut(DeviceText(record, status_values, FormOf(call.arguments)));
  return kExitOk;
}

// The device settings a preset's levels are checked with: the database's
// for one of its encoders, else a device.dat beside the preset file (a
// backup folder), else none.
std::optional<device::DeviceRecord> SettingsForLevels(const Invocation& call, const Target& target) {
  device::DeviceRecord device;
  if (target.stored && database::LocationDatabase(call.global.db).LoadDeviceRecord(*target.stored, device)) {
    return device;
  }
  const fs::path beside = fs::path(call.arguments.positional.at(1)).parent_path() / database::kDeviceFileName;
  if (const auto content = common::ReadFileStart(beside, device::kDeviceRecordSize + 1);
      content && content->size() == device::kDeviceRecordSize) {
    return device::DeviceRecord::FromBytes(std::span(*content).first<device::kDeviceRecordSize>());
  }
  return std::nullopt;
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
  if (const int status =
          RefuseOutsideRanges(call.arguments, device::FieldRecord::kDevice, device::PresetRecord{}, record)) {
    return status;
  }
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  if (const int status =
          OperationStatus(device::WriteDeviceSettings(*link, record, nullptr), messages, *link)) {
    return status;
  }
  if (target.stored) {
    KeepInHistory(call.global, *target.stored, history::Direction::kSent, history::RecordId{0},
                  record.ToBytes());
  }
  return kExitOk;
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
    database::LocationDatabase(call.global.db).LoadPresetRecord(*target.stored, *number, record);
  }
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  if (const int status = OperationStatus(device::ReadPreset(*link, record, nullptr), messages, *link)) {
    return status;
  }
  if (target.stored) {
    KeepInHistory(call.global, *target.stored, history::Direction::kRead, history::RecordId{*number},
                  record.ToBytes());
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
  if (const int status = RefuseOutsideRanges(call.arguments, device::FieldRecord::kPreset, record,
                                             SettingsForLevels(call, target))) {
    return status;
  }
  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  const auto link = links.Make(messages);
  if (const int status = OperationStatus(device::WritePreset(*link, record, nullptr), messages, *link)) {
    return status;
  }
  if (target.stored) {
    KeepInHistory(call.global, *target.stored, history::Direction::kSent, history::RecordId{*number},
                  record.ToBytes());
  }
  return kExitOk;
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
  if (target.stored) {
    NoteContact(call.global, *target.stored);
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
  if (target.stored) {
    NoteContact(call.global, *target.stored);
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
    // The header with the first readings: a run that fails at once prints nothing.
    PrintOut((cycle == 0 ? DynamicHeader() : std::string()) + DynamicText(readings));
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
  return BackupOne(
      call.global, target,
      [&folder](const fleet::EncoderRecords& records, MessageSink& sink) {
        return fleet::WriteBackupFiles(folder, records, sink);
      },
      messages);
}

int RestoreCommand(const Invocation& call) {
  const fs::path folder = call.arguments.positional.at(0);
  Target target;
  if (const int status = ResolveTarget(call.global, target)) {
    return status;
  }
  // Every file is checked before the first byte goes to the encoder.
  fleet::EncoderRecords records;
  for (int number = 1; number <= database::kPresetCount; ++number) {
    auto& preset = records.presets[static_cast<size_t>(number - 1)];
    if (const int status = LoadRecord(folder / database::PresetFileName(number), preset)) {
      return status;
    }
    preset.PresetNumber = number;
  }
  if (const int status = LoadRecord(folder / database::kDeviceFileName, records.device)) {
    return status;
  }
  int outside = kExitOk;
  for (const auto& preset : records.presets) {
    outside |= RefuseOutsideRanges(call.arguments, device::FieldRecord::kPreset, preset, records.device,
                                   database::PresetFileName(preset.PresetNumber));
  }
  outside |= RefuseOutsideRanges(call.arguments, device::FieldRecord::kDevice, device::PresetRecord{},
                                 records.device, database::kDeviceFileName);
  if (outside != kExitOk) {
    return kExitFailure;
  }

  StderrMessages messages;
  LinkMaker links(call.global, target.settings);
  // Each record as it goes: a restore that fails half way has still changed
  // the presets before.
  const auto keep = [&](history::RecordId record, std::span<const uint8_t> bytes) {
    if (target.stored) {
      KeepInHistory(call.global, *target.stored, history::Direction::kSent, record, bytes);
    }
  };
  for (const auto& preset : records.presets) {
    const auto link = links.Make(messages);
    if (const int status = OperationStatus(device::WritePreset(*link, preset, nullptr), messages, *link)) {
      return status;
    }
    keep(history::RecordId{preset.PresetNumber}, preset.ToBytes());
  }
  const auto link = links.Make(messages);
  if (const int status =
          OperationStatus(device::WriteDeviceSettings(*link, records.device, nullptr), messages, *link)) {
    return status;
  }
  keep(history::RecordId{0}, records.device.ToBytes());
  return kExitOk;
}

int DecodeCommand(const Invocation& call) {
  const fs::path path = call.arguments.positional.at(0);
  constexpr size_t kLargestKnownFile = device::kDeviceRecordSize;
  const auto content = common::ReadFileStart(path, kLargestKnownFile + 1);
  if (!content) {
    PrintError(common::OpenFailureText(path.string()));
    return kExitUsage;
  }
  if (KindOfSize(content->size()) == FileKind::kUnknown) {
    return UsageError("'" + path.string() + "' has " +
                      FileSizeText(path, content->size(), kLargestKnownFile + 1) +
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
  const int error = errno;
  const std::string text = controls::PingResultText(answered, reply, error);
  if (!answered) {
    PrintError(text);
    return kExitFailure;
  }
  PrintOut(text + "\n");
  return kExitOk;
}

}  // namespace tarvo::ctl
