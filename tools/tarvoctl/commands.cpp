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
#include "tools/tarvoctl/history_keeping.h"
#include "tools/tarvoctl/output_choice.h"
#include "tools/tarvoctl/range_check.h"
#include "tools/tarvoctl/record_files.h"
#include "tools/tarvoctl/record_text.h"
#include "tools/tarvoctl/registry.h"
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
  return ChosenForm(arguments) == OutputForm::kJson ? TextForm::kJson : TextForm::kReadable;
}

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

std::string DeviceSetHelp() {
  return "\nList fields take the texts the pages show (or their codes):\n" +
         ListFieldsHelp(device::kDeviceFields);
}

std::string PresetSetHelp() {
  return "\nList fields take the texts the pages show (or their codes):\n" +
         ListFieldsHelp(device::kPresetFields);
}

}  // namespace

// The commands on one encoder's records, and the file and network tools.
void RegisterRecordCommands(Registry& registry) {
  registry.Add({HelpPlace::kReadDevice,
                "read-device",
                "read-device [-o FILE] [--json]",
                "Reads the device settings and the four status values and prints them, one\n"
                "\"Name = value unit\" per line; a code the pages show as a word reads\n"
                "\"Name = word (code)\", e.g. \"FrontSpeed = 9600 (3)\" (a JSON object with\n"
                "--json: the codes, and the words under \"texts\"). -o FILE also writes the\n"
                "296-byte device.dat image, only after a complete read.\n",
                {{"-o"}, {"--json"}, 0, 0},
                ReadDeviceCommand});
  registry.Add({HelpPlace::kWriteDevice,
                "write-device",
                "write-device FILE [--set NAME=VALUE ...] [--force]",
                "Sends a device.dat image (296 bytes): sensitivity, level unit, language,\n"
                "active preset and the four serial ports' response modes and speeds.\n"
                "--set NAME=VALUE (repeatable) changes a field by its name first, as the\n"
                "field is stored: --set ActivePreset=2 makes preset 3 active. A list field\n"
                "also takes the text its page shows: --set Language=Englisch,\n"
                "--set FrontSpeed=19200 (a port speed in baud).\n"
                "A value outside the range the pages print is refused with a line per\n"
                "field and exit 1; nothing is sent unless --force.\n",
                {{"--set"}, {"--force"}, 1, 1},
                WriteDeviceCommand,
                UsageError,
                DeviceSetHelp});
  registry.Add({HelpPlace::kReadPreset,
                "read-preset",
                "read-preset N [-o FILE] [--json]",
                "Reads preset N (1 to 8) and prints its fields. -o FILE also writes the\n"
                "200-byte preset image, only after a complete read.\n",
                {{"-o"}, {"--json"}, 1, 1},
                ReadPresetCommand});
  registry.Add({HelpPlace::kWritePreset,
                "write-preset",
                "write-preset N FILE [--set NAME=VALUE ...] [--force]",
                "Sends a 200-byte preset image as preset N (1 to 8); N decides, whatever\n"
                "preset number the file holds. --set NAME=VALUE (repeatable) changes a\n"
                "field by its name first, in the unit decode shows (levels in kHz), e.g.\n"
                "--set MaxDeviation=70; a list field also takes the text its page shows,\n"
                "--set \"TestToneFrequency=1 kHz\". The file itself is not changed.\n"
                "A value outside the range the pages print is refused with a line per\n"
                "field (\"MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz\") and exit\n"
                "1; nothing is sent unless --force. The levels are checked at the\n"
                "sensitivity of the database's device.dat, or of one beside FILE.\n",
                {{"--set"}, {"--force"}, 2, 2},
                WritePresetCommand,
                UsageError,
                PresetSetHelp});
  registry.Add({HelpPlace::kDyn,
                "dyn",
                "dyn [--count N] [--interval MS]",
                "Reads the eight dynamic readings N times (default 1), MS milliseconds apart\n"
                "(default 100), one line of eight values per cycle.\n",
                {{"--count", "--interval"}, {}, 0, 0},
                DynCommand});
  registry.Add({HelpPlace::kRestore,
                "restore",
                "restore DIR [--force]",
                "Sends the eight presets and the device settings from the files backup\n"
                "writes. Every file is checked before anything is sent, its values\n"
                "against the ranges the pages print too (refused as write-preset does,\n"
                "unless --force).\n",
                {{}, {"--force"}, 1, 1},
                RestoreCommand});
  registry.Add({HelpPlace::kDecode,
                "decode",
                "decode FILE [--json]",
                "Prints the fields of a device.dat (296 bytes), a preset file (200 bytes) or\n"
                "an assignment file (288 bytes) by name with units; refuses other sizes.\n",
                {{}, {"--json"}, 1, 1},
                DecodeCommand});
  registry.Add({HelpPlace::kPing,
                "ping",
                "ping HOST [--timeout MS]",
                "Sends one ICMP echo request (32 bytes, time to live 50) and prints\n"
                "\"Antwort in Nms\", or \"Keine Antwort.\" on stderr; \"Ping nicht möglich: REASON\"\n"
                "when this user may not send ICMP. Default time-out 3000 ms.\n",
                {{"--timeout"}, {}, 1, 1},
                PingCommand});
}

}  // namespace tarvo::ctl
