// The commands over every encoder of the database (--all), and the backup of
// one encoder they share with the single-encoder backup.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/device/operations.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/scheduler.h"
#include "tools/tarvoctl/commands.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {

// Every encoder of the database in its order with the command line's
// overrides applied and `jobs` from --jobs, or the usage status after its
// message (a connection on the command line, no encoders, a wrong --jobs or
// --speed). `command` names the command in the message.
int ListFleet(const GlobalOptions& global, const CommandArguments& arguments, std::string_view command,
              std::vector<fleet::FleetEncoder>& fleet, int& jobs);

// The operation on one encoder, with its own message sink: the answer is
// ok, or the first message of its failure.
using EncoderOperation = std::function<int(const fleet::FleetEncoder&, CountingSink&)>;

struct FleetOutcome {
  std::vector<std::optional<fleet::FleetResult>> results;  // nullopt: not started
  int status = kExitOk;  // kExitOk, kExitFailure when any failed, 130 / 143 when Ctrl+C / SIGTERM stopped it
  size_t ok = 0;
  size_t failed = 0;
};

// Runs the operation over the fleet as every --all command does: --jobs at a
// time, serial ports taking turns, the progress line on a terminal, Ctrl+C
// starting no more, the result lines in the database's order ("NAME: OK"
// only with `print_ok`, failures always).
FleetOutcome RunOverFleet(const GlobalOptions& global, const std::vector<fleet::FleetEncoder>& fleet,
                          int jobs, bool print_ok, const EncoderOperation& operation);

// The same run without a word on the terminal, for outputs that must stand
// alone (a monitoring check's, metrics): failures are only in the results.
FleetOutcome RunOverFleetQuietly(const GlobalOptions& global, const std::vector<fleet::FleetEncoder>& fleet,
                                 int jobs, const EncoderOperation& operation);

// Writes a backup's records, answering false after its message.
using BackupWriter = std::function<bool(const fleet::EncoderRecords& records, MessageSink& messages)>;

// Reads every record first and writes the files (by `write`) only once all
// are read.
int BackupOne(const GlobalOptions& global, const Target& target, const BackupWriter& write,
              CountingSink& messages, const std::string& log_prefix = {});

int BackupAll(const Invocation& call, const std::filesystem::path& folder);
int GetClockAll(const Invocation& call);
// get-clock as the command table runs it: the metrics output is only for
// the whole database.
int GetClockEntry(const Invocation& call);
// `fixed` is the time given on the command line; without it every encoder
// gets the PC's time of its own moment.
int SetClockAll(const Invocation& call, const std::optional<device::ClockValues>& fixed, int offset_code);

}  // namespace tarvo::ctl
