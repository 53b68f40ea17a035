// What every command over the database's encoders (--all) shares: the
// encoders listed with the command line's overrides, the run over them
// through the fleet's runner with the terminal's progress and result lines,
// and the access the fleet's operations reach each encoder by. Commands only
// choose the encoders, run an operation and print.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/database/location_database.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_encoders.h"
#include "config/fleet/fleet_operations.h"
#include "config/fleet/fleet_run.h"
#include "config/history/record_keeper.h"
#include "config/link/connection_settings.h"
#include "protocol/outcome.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

// Every encoder of the database in its order with the command line's
// overrides applied and `jobs` from --jobs, or the usage status after its
// message (a connection on the command line, no encoders, a wrong --jobs or
// --speed). `command` names the command in the message.
int ListFleet(const GlobalOptions& global, const CommandArguments& arguments, std::string_view command,
              std::vector<fleet::FleetEncoder>& fleet, int& jobs);

// The operation on one encoder and its outcome, whose message is the
// encoder's result line; the sink it is given says nothing on the terminal,
// where encoders handled at once would mix their lines.
using EncoderOperation = std::function<Outcome(const fleet::FleetEncoder&, MessageSink&)>;

struct FleetOutcome {
  std::vector<std::optional<fleet::JobResult>> results;  // nullopt: not started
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

// A configured link per operation on `settings`, as LinkMaker makes them,
// for the fleet's operations; `log_prefix` goes before every port log line.
fleet::LinkFactory FleetLinks(const GlobalOptions& global, const link::ConnectionSettings& settings,
                              const std::string& log_prefix = {});

// The database and the history every encoder of a --all command is reached
// through by the fleet's operations.
class FleetAccess {
 public:
  explicit FleetAccess(const GlobalOptions& global);
  // The encoder's access; its port log lines start with its shown name.
  fleet::EncoderAccess For(const fleet::FleetEncoder& encoder) const;

 private:
  const GlobalOptions& global_;
  database::LocationDatabase db_;
  history::RecordKeeper keeper_;
};

// The status of a fleet operation's outcome as the commands answer it.
inline int StatusOf(const Outcome& outcome) {
  return outcome.Ok() ? kExitOk : kExitFailure;
}

}  // namespace tarvo::ctl
