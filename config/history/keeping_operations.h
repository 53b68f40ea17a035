#pragma once

// The configuration program's encoder operations with a copy of every record
// read or sent kept in the history. The copy is taken after the operation
// succeeded, from the very record the operation read into or sent; keeping
// it can fail without failing the operation, and then says why.

#include <functional>
#include <optional>
#include <string>

#include "config/device/encoder_operations.h"
#include "config/history/history_store.h"
#include "config/history/record_keeper.h"

namespace tarvo::history {

class KeepingOperations : public device::EncoderOperations {
 public:
  // The encoder an operation talks to, and its preset (0 for the device
  // record); nothing when the node has no place in the database.
  struct Subject {
    database::EncoderRef encoder;
    int preset = 0;
  };
  using SubjectOf = std::function<std::optional<Subject>()>;
  // Told why a copy could not be kept.
  using ProblemSink = std::function<void(const std::string& reason)>;

  // `store` nothing: there is no data folder; every operation then says so.
  KeepingOperations(device::EncoderOperations& inner, const device::ParameterRecords& records,
                    std::optional<HistoryStore> store, SubjectOf subject, ProblemSink problem);

  int ReadDeviceSettings(const link::ConnectionSettings& connection) override;
  int ReadPreset(const link::ConnectionSettings& connection) override;
  int WriteDeviceSettings(const link::ConnectionSettings& connection) override;
  int WritePreset(const link::ConnectionSettings& connection) override;

  // After another successful exchange with the subject (a clock operation).
  void NoteContact();

 private:
  int Kept(int result, Direction direction, bool device);

  device::EncoderOperations& inner_;
  const device::ParameterRecords& records_;
  RecordKeeper keeper_;
  SubjectOf subject_;
};

// The reason when no data folder is known.
std::string NoDataFolderText();

}  // namespace tarvo::history
