// Running one operation on every encoder of a location database: several at
// a time over TCP, one at a time per serial port, with a progress line on a
// terminal and the results in the database's order.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::ctl {

// What one encoder's operation came to: ok, or the one message of its failure.
struct FleetResult {
  bool ok = false;
  std::string message;
};

struct FleetTask {
  std::string name;  // LOCATION/ENCODER
  // Tasks naming the same port never run at the same time (two encoders on
  // one serial line would garble each other's frames); empty for TCP.
  std::string exclusive_port;
  std::function<FleetResult()> run;
};

// Sees every start and end; called with the run's lock held, so one call at
// a time and in the order things happened.
class FleetObserver {
 public:
  virtual ~FleetObserver() = default;
  virtual void Started(size_t index) = 0;
  virtual void Finished(size_t index, const FleetResult& result) = 0;
};

// Runs the tasks on at most `jobs` threads, in the order given as far as the
// ports allow. Once `stop` is true no task starts any more; running ones end
// normally. Answers each task's result, nullopt for the ones never started.
// The worker threads block SIGINT and SIGTERM, so the calling thread alone
// sees them.
std::vector<std::optional<FleetResult>> RunFleet(const std::vector<FleetTask>& tasks, int jobs,
                                                 const std::atomic<bool>& stop, FleetObserver& observer);

// "5 of 12 done, 1 failed | Hochberg/Enc1, Talstation/Studio", cut to fit
// `width` columns (counted in characters, not bytes).
std::string FormatProgress(size_t done, size_t failed, size_t total, const std::vector<std::string>& running,
                           size_t width);

// "12 encoders: 10 OK, 1 failed, 1 not started" (the last part only when some were not).
std::string FormatSummary(size_t total, size_t ok, size_t failed);

// The console side of a fleet run: "NAME: OK" lines on stdout (unless
// `print_ok` is false, for commands that print a table at the end) and
// "NAME: message" lines on stderr, in the tasks' order, each as soon as it
// and all before it are known; with `progress`, a progress line on stderr
// redrawn in place.
class FleetConsole : public FleetObserver {
 public:
  FleetConsole(const std::vector<FleetTask>& tasks, bool print_ok, bool progress);
  void Started(size_t index) override;
  void Finished(size_t index, const FleetResult& result) override;
  // Prints what is left after an interrupted run and clears the progress line.
  void Close(const std::vector<std::optional<FleetResult>>& results);

 private:
  void PrintReady();
  void PrintResult(size_t index, const FleetResult& result);
  void Redraw();
  void ClearProgress();

  std::vector<std::string> names_;
  std::vector<std::optional<FleetResult>> results_;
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
