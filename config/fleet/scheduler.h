// Running one operation on every encoder of a location database: several at
// a time over TCP, one at a time per serial port, the results in the
// database's order. The command line and the windows share it, so a fleet is
// scheduled the same way wherever it is run from.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::fleet {

// What one encoder's operation came to: ok, or the one message of its failure.
struct FleetResult {
  bool ok = false;
  std::string message;
  // Stopped part way by the run's stop (after the exchange under way), not
  // refused by the encoder.
  bool interrupted = false;

  bool operator==(const FleetResult&) const = default;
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
// ports allow, and returns when all started ones have ended. Once `stop` is
// true no task starts any more; running ones end normally (`stop` may be set
// from a signal handler). Answers each task's result, nullopt for the ones
// never started. The worker threads block SIGINT and SIGTERM, so the calling
// thread alone sees them.
std::vector<std::optional<FleetResult>> RunFleet(const std::vector<FleetTask>& tasks, int jobs,
                                                 const std::atomic<bool>& stop, FleetObserver& observer);

// "5 of 12 done, 1 failed | Hochberg/Enc1, Talstation/Studio", cut to fit
// `width` columns (counted in characters, not bytes).
std::string FormatProgress(size_t done, size_t failed, size_t total, const std::vector<std::string>& running,
                           size_t width);

// "12 encoders: 10 OK, 1 failed, 1 not started" (the last part only when some were not).
std::string FormatSummary(size_t total, size_t ok, size_t failed);

}  // namespace tarvo::fleet
