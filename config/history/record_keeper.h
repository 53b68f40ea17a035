#pragma once

// The one place an encoder operation keeps what it read or sent, and its
// contacts: a history store or none, and where the reasons go when a copy
// cannot be kept. Keeping never fails the operation.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "config/database/location_database.h"
#include "config/device/records.h"
#include "config/history/history_store.h"

namespace tarvo::history {

// Why there is no history when neither variable names a data folder.
std::string NoDataFolderReason();

class RecordKeeper {
 public:
  // Told why a copy could not be kept; may be called from several threads
  // at once in a fleet run.
  using ProblemSink = std::function<void(const std::string& reason)>;

  // Keeps nothing and says nothing.
  RecordKeeper() = default;
  // `store` nothing: every copy that would have been kept says `missing`
  // instead (when it is not empty).
  RecordKeeper(std::optional<HistoryStore> store, std::string missing, ProblemSink problem);

  void Keep(const database::EncoderRef& encoder, Direction direction, RecordId record,
            std::span<const std::uint8_t> bytes) const;
  // The eight presets and the device record of a whole encoder. After the
  // first copy that fails the others are not tried: they would only fail
  // the same way.
  void KeepAll(const database::EncoderRef& encoder, Direction direction,
               std::span<const device::PresetRecord, database::kPresetCount> presets,
               const device::DeviceRecord& device) const;
  // A contact without a record: a clock read or set.
  void NoteContact(const database::EncoderRef& encoder,
                   std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) const;

 private:
  void Report(const std::string& reason) const;
  // The store, or nothing after saying why there is none.
  const HistoryStore* Store() const;

  std::optional<HistoryStore> store_;
  std::string missing_;
  ProblemSink problem_;
};

}  // namespace tarvo::history
