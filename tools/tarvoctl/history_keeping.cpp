/*
 * Hands out record keepers whose failures all end in one list shared by the whole process and
 * guarded by its mutex. A reason already seen is dropped; a new one is printed at once, or queued
 * while any hold lives, and the last hold to go prints the queue in order of arrival.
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
  // A count rather than a flag, so that holds may overlap.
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
    failures.held.push_back(reason);
  } else {
    PrintError("tarvoctl: " + reason);
  }
}

}  // namespace

history::RecordKeeper HistoryKeeper(const GlobalOptions& global) {
  // A default keeper has neither a store nor Report, so switching the history off brings no
  // message about a missing folder.
  if (global.no_history) {
    return {};
  }
  auto root = history::HistoryStore::DefaultRoot();
  return history::RecordKeeper(
      root ? std::optional<history::HistoryStore>(std::move(*root)) : std::nullopt,
      "Verlauf nicht gespeichert: kein Ordner dafür (" + history::NoDataFolderReason() + ")", Report);
}

void KeepInHistory(const GlobalOptions& global, const database::EncoderRef& encoder,
                   history::Direction direction, history::RecordId record, std::span<const uint8_t> bytes) {
  HistoryKeeper(global).Keep(encoder, direction, record, bytes);
}

void NoteContact(const GlobalOptions& global, const database::EncoderRef& encoder) {
  HistoryKeeper(global).NoteContact(encoder);
}

HistoryFailuresHeld::HistoryFailuresHeld() {
  Failures& failures = RunFailures();
  const std::lock_guard lock(failures.mutex);
  ++failures.holds;
}

HistoryFailuresHeld::~HistoryFailuresHeld() {
  Failures& failures = RunFailures();
  const std::lock_guard lock(failures.mutex);
  // With two holds alive, the first to go leaves 1 and returns; the second reaches 0 and prints.
  if (--failures.holds > 0) {
    return;
  }
  for (const std::string& reason : failures.held) {
    PrintError("tarvoctl: " + reason);
  }
  failures.held.clear();
}

}  // namespace tarvo::ctl
