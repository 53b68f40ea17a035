#include "config/history/keeping_operations.h"

#include <utility>

namespace tarvo::history {

std::string NoDataFolderText() {
  return "kein Datenordner (weder XDG_DATA_HOME noch HOME ist gesetzt)";
}

KeepingOperations::KeepingOperations(device::EncoderOperations& inner,
                                     const device::ParameterRecords& records,
                                     std::optional<HistoryStore> store, SubjectOf subject,
                                     ProblemSink problem)
    : inner_(inner),
      records_(records),
      keeper_(std::move(store), NoDataFolderText(), std::move(problem)),
      subject_(std::move(subject)) {}

int KeepingOperations::ReadDeviceSettings(const link::ConnectionSettings& connection) {
  return Kept(inner_.ReadDeviceSettings(connection), Direction::kRead, true);
}

int KeepingOperations::ReadPreset(const link::ConnectionSettings& connection) {
  return Kept(inner_.ReadPreset(connection), Direction::kRead, false);
}

int KeepingOperations::WriteDeviceSettings(const link::ConnectionSettings& connection) {
  return Kept(inner_.WriteDeviceSettings(connection), Direction::kSent, true);
}

int KeepingOperations::WritePreset(const link::ConnectionSettings& connection) {
  return Kept(inner_.WritePreset(connection), Direction::kSent, false);
}

void KeepingOperations::NoteContact() {
  const std::optional<Subject> subject = subject_();
  if (subject) {
    keeper_.NoteContact(subject->encoder);
  }
}

int KeepingOperations::Kept(int result, Direction direction, bool device) {
  if (result != 0) {
    return result;
  }
  const std::optional<Subject> subject = subject_();
  if (!subject) {
    return result;
  }
  if (device) {
    keeper_.Keep(subject->encoder, direction, RecordId{0}, records_.device.ToBytes());
  } else {
    keeper_.Keep(subject->encoder, direction, RecordId{subject->preset}, records_.preset.ToBytes());
  }
  return result;
}

}  // namespace tarvo::history
