// The terminal side of a fleet run: result lines in the database's order,
// a progress line redrawn in place, and Ctrl+C asking the run to stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/fleet/scheduler.h"

namespace tarvo::ctl {

// "NAME: OK" lines on stdout (unless `print_ok` is false, for commands that
// print a table at the end) and "NAME: message" lines on stderr, in the
// tasks' order, each as soon as it and all before it are known; with
// `progress`, a progress line on stderr redrawn in place.
class FleetConsole : public fleet::FleetObserver {
 public:
  FleetConsole(const std::vector<fleet::FleetTask>& tasks, bool print_ok, bool progress);
  void Started(size_t index) override;
  void Finished(size_t index, const fleet::FleetResult& result) override;
  // Prints what is left after an interrupted run and clears the progress line.
  void Close(const std::vector<std::optional<fleet::FleetResult>>& results);

 private:
  void PrintReady();
  void PrintResult(size_t index, const fleet::FleetResult& result);
  void Redraw();
  void ClearProgress();

  std::vector<std::string> names_;
  std::vector<std::optional<fleet::FleetResult>> results_;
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
// process; a second Ctrl+C ends it at once.
const std::atomic<bool>& CatchInterrupt();

}  // namespace tarvo::ctl
