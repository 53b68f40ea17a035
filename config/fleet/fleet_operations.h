// The operations a fleet run does on one encoder, each written once for the
// overview window and the command line: the front ends choose the encoders,
// run an operation through the runner (fleet_run.h) and show its result.
// Each opens a fresh link per exchange, as the configuration program does,
// keeps what it read through the record keeper, and answers what it found
// with its outcome: the first failure and its message (later messages are
// consequences of it: a refused connection is followed by the time-out of
// the first exchange), also where no message was shown (a port that does
// not open for a clock operation). The caller's sink is told every message
// the links show.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "config/database/location_database.h"
#include "config/device/operations.h"
#include "config/fleet/encoder_audit.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_clock.h"
#include "config/history/record_keeper.h"
#include "protocol/outcome.h"
#include "protocol/reporting.h"

namespace tarvo::fleet {

// One encoder as the operations reach it.
struct EncoderAccess {
  const database::LocationDatabase& db;
  // Its place in the database: the starting values, its plan and its
  // history. Nothing for an encoder reached by its connection alone.
  std::optional<database::EncoderRef> stored;
  LinkFactory links;
  const history::RecordKeeper& history;
};

// The clock with its drift, then the device settings (from the database's
// file as the starting values, as the window reads them), which are kept.
struct RefreshResult {
  Outcome outcome;
  std::optional<ClockReading> clock;
  std::optional<int> active_preset;  // 1 to 8
  std::optional<int> input_in_use;
};
RefreshResult Refresh(const EncoderAccess& encoder, MessageSink& messages);

struct ClockSetting {
  // Nothing: the PC's local time at each encoder's own moment, so a long run
  // does not leave the last ones behind.
  std::optional<device::ClockValues> fixed;
  int offset_code = 0;
  // Read the clock back afterwards, so what was set and its drift are
  // measured rather than assumed; a read-back that fails leaves the setting
  // a success and says nothing.
  bool read_back = false;
};
struct SetClockResult {
  Outcome outcome;
  device::ClockValues sent{};
  std::optional<ClockReading> read_back;
};
SetClockResult SetClock(const EncoderAccess& encoder, const ClockSetting& setting, MessageSink& messages);

// The clock and its drift; a successful read is a contact.
struct ClockResult {
  Outcome outcome;
  ClockReading clock;  // as read, also when the read failed
};
ClockResult ReadClock(const EncoderAccess& encoder, MessageSink& messages);

// Every record read (the database's files the starting values) and kept,
// then written by `write` only once all are read: what was read is history
// even when the files cannot be written.
using BackupWriter = std::function<Outcome(const EncoderRecords& records, MessageSink& messages)>;
struct BackupResult {
  Outcome outcome;
  std::optional<EncoderRecords> read;
};
BackupResult Backup(const EncoderAccess& encoder, const BackupWriter& write, MessageSink& messages);

// Every record read and kept, and held against its file in the database.
struct AuditResult {
  Outcome outcome;
  EncoderAudit audit;  // no records after a failure
  std::optional<EncoderRecords> read;
};
AuditResult Audit(const EncoderAccess& encoder, MessageSink& messages);

// A monitoring check: the clock's drift, with `audit` every record against
// its files, and for a stored encoder with an entry of its plan due, the
// preset it runs against the one due. Keeps nothing itself; the caller's
// record keeper decides.
struct CheckResult {
  Outcome outcome;
  std::optional<long long> drift_seconds;
  std::optional<EncoderAudit> audit;
  std::optional<int> active_preset;   // 1 to 8, only with a due entry
  std::optional<int> planned_preset;  // 1 to 8
  std::string planned_since;          // the due entry's occurrence
};
CheckResult Check(const EncoderAccess& encoder, bool audit, MessageSink& messages);

}  // namespace tarvo::fleet
