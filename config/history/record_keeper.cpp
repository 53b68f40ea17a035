/*
 * Passes records and contacts on to the history store and sends the reason for a failure to the
 * problem sink, returning nothing to the caller. Each public call asks for the store first, and
 * that lookup itself reports a missing one.
 */
#include "config/history/record_keeper.h"

#include <utility>

namespace tarvo::history {

std::string NoDataFolderReason() {
  return "weder XDG_DATA_HOME noch HOME gesetzt";
}

RecordKeeper::RecordKeeper(std::optional<HistoryStore> store, std::string missing, ProblemSink problem)
    : store_(std::move(store)), missing_(std::move(missing)), problem_(std::move(problem)) {}

void RecordKeeper::Keep(const database::EncoderRef& encoder, Direction direction, RecordId record,
                        std::span<const std::uint8_t> bytes) const {
  if (const HistoryStore* store = Store()) {
    // An empty message ends in Report without reaching the sink, so the outcome needs no test
    // here.
    Report(store->Keep(encoder, direction, record, bytes).Message());
  }
}

void RecordKeeper::KeepAll(const database::EncoderRef& encoder, Direction direction,
                           std::span<const device::PresetRecord, database::kPresetCount> presets,
                           const device::DeviceRecord& device) const {
  // Looked up once, so a missing store is reported once and not per record.
  const HistoryStore* store = Store();
  if (store == nullptr) {
    return;
  }
  for (int number = 1; number <= database::kPresetCount; ++number) {
    // Presets count from 1 but are indexed from 0: preset 1 is `presets[0]`. Number 0 belongs to
    // the device record below.
    const auto& preset = presets[static_cast<std::size_t>(number - 1)];
    if (const Outcome kept = store->Keep(encoder, direction, RecordId{number}, preset.ToBytes());
        !kept.Ok()) {
      Report(kept.Message());
      return;
    }
  }
  Report(store->Keep(encoder, direction, RecordId{0}, device.ToBytes()).Message());
}

void RecordKeeper::NoteContact(const database::EncoderRef& encoder,
                               std::chrono::system_clock::time_point when) const {
  if (const HistoryStore* store = Store()) {
    Report(store->NoteContact(encoder, when).Message());
  }
}

void RecordKeeper::Report(const std::string& reason) const {
  // A default-built keeper has no sink, and calling an empty std::function would throw.
  if (!reason.empty() && problem_) {
    problem_(reason);
  }
}

const HistoryStore* RecordKeeper::Store() const {
  if (!store_) {
    Report(missing_);
    return nullptr;
  }
  return &*store_;
}

}  // namespace tarvo::history
