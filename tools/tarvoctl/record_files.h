// Record files on the command line: loaded whole and checked for their size
// before a byte goes to an encoder, changed by "--set NAME=VALUE", stored.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/device/real_value.h"
#include "config/device/records.h"
#include "protocol/reporting.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

// The size of a file of which `bytes_read` bytes were read with a limit of
// `read_limit`, for the size messages: the file's whole length.
std::string FileSizeText(const std::filesystem::path& path, size_t bytes_read, size_t read_limit);

// A record file of exactly `size` bytes, or the usage status after the
// message (`kind` names the file in it).
int LoadImage(const std::filesystem::path& path, size_t size, std::string_view kind,
              std::vector<uint8_t>& bytes);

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
int LoadRecord(const std::filesystem::path& path, Record& record) {
  std::vector<uint8_t> image;
  if (const int status = LoadImage(path, RecordFile<Record>::kSize, RecordFile<Record>::kKind, image)) {
    return status;
  }
  record = Record::FromBytes(std::span(image).template first<RecordFile<Record>::kSize>());
  return kExitOk;
}

// kExitOk, or kExitFailure after the save failure's message.
int StoreImage(const std::filesystem::path& path, std::span<const uint8_t> bytes, MessageSink& messages);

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

}  // namespace tarvo::ctl
