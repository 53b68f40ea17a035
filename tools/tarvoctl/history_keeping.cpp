/*
 * Keeps copies of records read from or sent to an encoder in the user's history, and prints a
 * failure reason at most once per process. The public functions open a store for each call through
 * Store, which gives nothing under `no_history` or without a root folder. They pass the store's
 * answer to Report, where an empty text means success. Report and HistoryFailuresHeld share one
 * Failures under its mutex: while a hold is counted, reasons queue up, and the last destructor
 * prints them.
 */
#include "tools/tarvoctl/history_keeping.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/tarvoctl/console.h"

namespace tarvo::ctl {
namespace {

// The failures of one run. Fleet runs keep history from several threads.
struct Failures {
  std::mutex mutex;
  std::set<std::string> reported;
  // The living HistoryFailuresHeld objects, so that holds may overlap; at 0 Report prints at once.
  int holds = 0;
  std::vector<std::string> held;
};

Failures& RunFailures() {
  static Failures failures;
  return failures;
}

void Report(const std::string& reason) {
  if (reason.empty()) {
    return;
  }
  Failures& failures = RunFailures();
  const std::lock_guard lock(failures.mutex);
  // A folder that cannot be written fails every record alike.
  if (!failures.reported.insert(reason).second) {
    return;
  }
  if (failures.holds > 0) {
    // The reason is already in `reported`, so it is queued once and not printed again after the
    // hold ends.
    failures.held.push_back(reason);
  } else {
    PrintError("tarvoctl: " + reason);
  }
}

// The user's history, or nothing after reporting why there is none (or when
// the command line asked for none).
std::optional<history::HistoryStore> Store(const GlobalOptions& global) {
  if (global.no_history) {
    return std::nullopt;
  }
  auto root = history::HistoryStore::DefaultRoot();
  if (!root) {
    Report("Verlauf nicht gespeichert: kein Ordner dafür (weder XDG_DATA_HOME noch HOME gesetzt)");
    return std::nullopt;
  }
  return history::HistoryStore(std::move(*root));
}

}  // namespace

void KeepInHistory(const GlobalOptions& global, const database::EncoderRef& encoder,
                   history::Direction direction, history::RecordId record, std::span<const uint8_t> bytes) {
  if (const auto store = Store(global)) {
    Report(store->Keep(encoder, direction, record, bytes));
  }
}

void KeepRecordsInHistory(const GlobalOptions& global, const database::EncoderRef& encoder,
                          history::Direction direction, const fleet::EncoderRecords& records) {
  const auto store = Store(global);
  if (!store) {
    return;
  }
  // Preset 1 lies at index 0; record number 0 is left for the device record, kept last.
  for (int number = 1; number <= database::kPresetCount; ++number) {
    const auto& preset = records.presets[static_cast<size_t>(number - 1)];
    const std::string failure = store->Keep(encoder, direction, history::RecordId{number}, preset.ToBytes());
    if (!failure.empty()) {
      // The other records would only fail the same way.
      Report(failure);
      return;
    }
  }
  Report(store->Keep(encoder, direction, history::RecordId{0}, records.device.ToBytes()));
}

void NoteContact(const GlobalOptions& global, const database::EncoderRef& encoder) {
  if (const auto store = Store(global)) {
    Report(store->NoteContact(encoder));
  }
}

HistoryFailuresHeld::HistoryFailuresHeld() {
  Failures& failures = RunFailures();
  const std::lock_guard lock(failures.mutex);
  ++failures.holds;
}

HistoryFailuresHeld::~HistoryFailuresHeld() {
  Failures& failures = RunFailures();
  const std::lock_guard lock(failures.mutex);
  // With two holds the first to end takes the count from 2 to 1 and prints nothing; the second
  // reaches 0 and empties the queue.
  if (--failures.holds > 0) {
    return;
  }
  for (const std::string& reason : failures.held) {
    PrintError("tarvoctl: " + reason);
  }
  failures.held.clear();
}

}  // namespace tarvo::ctl
