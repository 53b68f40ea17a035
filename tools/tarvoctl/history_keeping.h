// What tarvoctl keeps of its work with the encoders of the location
// database: a copy of every record read from or sent to one, and the time of
// every contact, in the user's history (config/history/history_store.h).
// Only an encoder with its place in the database has a history; one reached
// by --tcp or --serial has none. Keeping never changes an exit status: a
// failure is one line "tarvoctl: <reason>" on stderr, the same reason only
// once per run.
#pragma once

#include <cstdint>
#include <span>

#include "config/database/location_database.h"
#include "config/history/history_store.h"
#include "config/history/record_keeper.h"
#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

// The keeper of the fleet's operations: the user's history, or none when
// the command line asked for none.
history::RecordKeeper HistoryKeeper(const GlobalOptions& global);

void KeepInHistory(const GlobalOptions& global, const database::EncoderRef& encoder,
                   history::Direction direction, history::RecordId record, std::span<const uint8_t> bytes);

// A contact without a record: a clock read or set.
void NoteContact(const GlobalOptions& global, const database::EncoderRef& encoder);

// While one lives, failures wait and are printed when the last one goes: a
// fleet run's progress line is redrawn in place, and a line printed into it
// would tear it.
class HistoryFailuresHeld {
 public:
  HistoryFailuresHeld();
  ~HistoryFailuresHeld();
  HistoryFailuresHeld(const HistoryFailuresHeld&) = delete;
  HistoryFailuresHeld& operator=(const HistoryFailuresHeld&) = delete;
};

}  // namespace tarvo::ctl
