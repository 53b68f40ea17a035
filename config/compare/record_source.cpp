/*
 * Turns record images into typed records and hands two of them to the comparison for their kind,
 * with the image's size as the only sign of that kind.
 */
#include "config/compare/record_source.h"

#include "common/file_save.h"

namespace tarvo::compare {

std::optional<SourcedRecord> SourcedRecord::FromImage(RecordSource source,
                                                      std::span<const std::uint8_t> image) {
  // first<N>() needs at least N bytes; the exact size test ensures that.
  if (image.size() == device::kPresetRecordSize) {
    return SourcedRecord(source, device::PresetRecord::FromBytes(image.first<device::kPresetRecordSize>()));
  }
  if (image.size() == device::kDeviceRecordSize) {
    return SourcedRecord(source, device::DeviceRecord::FromBytes(image.first<device::kDeviceRecordSize>()));
  }
  return std::nullopt;
}

RecordKind SourcedRecord::Kind() const {
  return std::holds_alternative<device::PresetRecord>(record_) ? RecordKind::kPreset : RecordKind::kDevice;
}

std::optional<std::vector<std::uint8_t>> ReadRecordImage(const std::filesystem::path& file) {
  return common::ReadFileStart(file, kRecordReadLimit);
}

RecordComparison CompareRecords(const SourcedRecord& left, const SourcedRecord& right,
                                const device::DeviceRecord& shown_with) {
  // Only the left kind is checked. The right side must have the same, or std::get throws
  // std::bad_variant_access.
  if (left.Kind() == RecordKind::kPreset) {
    return ComparePresets(left.Preset(), right.Preset(), shown_with);
  }
  return CompareDevices(left.Device(), right.Device());
}

}  // namespace tarvo::compare
