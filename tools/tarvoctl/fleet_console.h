// The terminal side of a fleet run: result lines in the database's order,
// a progress line redrawn in place, and Ctrl+C asking the run to stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "config/fleet/fleet_run.h"

namespace tarvo::ctl {

// "NAME: OK" lines on stdout (unless `print_ok` is false, for commands that
// print a table at the end) and "NAME: message" lines on stderr, in the
// tasks' order, each as soon as it and all before it are known; with
// `progress`, a progress line on stderr redrawn in place.
class FleetConsole : public fleet::JobObserver {
 public:
  FleetConsole(const std::vector<fleet::Job>& tasks, bool print_ok, bool progress);
  void Started(size_t index) override;
  void Finished(size_t index, const fleet::JobResult& result) override;
  // Prints what is left after an interrupted run and clears the progress line.
  void Close(const std::vector<std::optional<fleet::JobResult>>& results);

 private:
  void PrintReady();
  void PrintResult(size_t index, const fleet::JobResult& result);
  void Redraw();
  void ClearProgress();

  std::vector<std::string> names_;
  std::vector<std::optional<fleet::JobResult>> results_;
  std::vector<size_t> running_;
  size_t next_ = 0;  // the first result not printed yet
  size_t done_ = 0;
  size_t failed_ = 0;
  bool print_ok_;
  bool progress_;
  bool progress_shown_ = false;
};

// Whether standard error is a terminal where a progress line belongs.
bool StderrIsTerminal();

// SIGINT (Ctrl+C) and SIGTERM set the answered flag instead of ending the
// process, so no further encoder starts; a second one ends it at once. A
// signal also stops InterruptToken(), through a thread of its own (nothing
// but the flag and a byte into a pipe happens in the handler). On Windows
// Ctrl+C, Ctrl+Break and closing the console window do the same through
// the console's control handler.
const std::atomic<bool>& CatchInterrupt();

// Stopped once a caught signal came. The links of a fleet run take it as
// their cancel between exchanges: the running encoders end after the
// exchange under way instead of reading on for minutes from a slow encoder.
// Never stopped before CatchInterrupt.
std::stop_token InterruptToken();

// 128 and the number of the caught signal, as a shell reports a command it
// ended (130 for Ctrl+C, 143 for SIGTERM); 0 while none came.
int InterruptExitStatus();

}  // namespace tarvo::ctl
