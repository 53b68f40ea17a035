#pragma once

// A record from a source, one side of a comparison: a record file, the live
// encoder, the database's file of an encoder or a history entry (a record
// file too). The command line's diff and the compare window take their
// sides as this type, whatever they read it from; a preset's and the device
// record's image are told apart by their size alone.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "config/compare/record_diff.h"
#include "config/device/records.h"

namespace tarvo::compare {

enum class RecordSource { kFile, kLive, kDatabase, kHistory };
enum class RecordKind { kPreset, kDevice };

// Reads of a record image stop one byte beyond the largest record: enough to
// tell a record from anything else.
inline constexpr std::size_t kRecordReadLimit = device::kDeviceRecordSize + 1;

class SourcedRecord {
 public:
  SourcedRecord(RecordSource source, const device::PresetRecord& preset) : source_(source), record_(preset) {}
  SourcedRecord(RecordSource source, const device::DeviceRecord& device) : source_(source), record_(device) {}

  // The record an image holds, by its size; nothing for any other size.
  static std::optional<SourcedRecord> FromImage(RecordSource source, std::span<const std::uint8_t> image);
  RecordSource Source() const { return source_; }
  RecordKind Kind() const;
  // Only for the record's own kind.
  const device::PresetRecord& Preset() const { return std::get<device::PresetRecord>(record_); }
  const device::DeviceRecord& Device() const { return std::get<device::DeviceRecord>(record_); }

 private:
  RecordSource source_;
  std::variant<device::PresetRecord, device::DeviceRecord> record_;
};

// The start of a record file (or a history entry), at most
// kRecordReadLimit bytes; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadRecordImage(const std::filesystem::path& file);

// Two records of one kind field by field, presets shown as the pages would
// with `shown_with` as the encoder's settings.
RecordComparison CompareRecords(const SourcedRecord& left, const SourcedRecord& right,
                                const device::DeviceRecord& shown_with);

}  // namespace tarvo::compare
