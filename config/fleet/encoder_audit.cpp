#include "config/fleet/encoder_audit.h"

namespace tarvo::fleet {

std::size_t EncoderAudit::Differing() const {
  std::size_t count = 0;
  for (const RecordAudit& record : records) {
    count += record.file_missing ? 1 : record.comparison.ShownDifferences();
  }
  return count;
}

std::size_t EncoderAudit::HiddenDiffering() const {
  std::size_t count = 0;
  for (const RecordAudit& record : records) {
    count += record.file_missing ? 0 : record.comparison.HiddenDifferences();
  }
  return count;
}

Outcome AuditEncoder(const database::LocationDatabase& db, const database::EncoderRef& encoder,
                     const LinkFactory& links, MessageSink& messages, EncoderAudit& audit,
                     EncoderRecords& read) {
  const EncoderRecords files = StartingValues(db, encoder);
  read = files;
  if (Outcome outcome = ReadEncoderRecords(links, messages, read); !outcome.Ok()) {
    return outcome;
  }
  for (int number = 1; number <= database::kPresetCount; ++number) {
    const auto index = static_cast<size_t>(number - 1);
    RecordAudit& record = audit.records.emplace_back();
    record.preset = number;
    device::PresetRecord present;
    record.file_missing = !db.LoadPresetRecord(encoder, number, present);
    record.comparison = compare::ComparePresets(files.presets[index], read.presets[index], read.device);
  }
  RecordAudit& record = audit.records.emplace_back();
  device::DeviceRecord present;
  record.file_missing = !db.LoadDeviceRecord(encoder, present);
  record.comparison = compare::CompareDevices(files.device, read.device);
  return {};
}

}  // namespace tarvo::fleet
