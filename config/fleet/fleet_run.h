// The runner of a fleet's per-encoder jobs: several at a time over TCP, one
// at a time per serial port, the results in the database's order. The
// command line and the windows share it, so a fleet is run the same way
// wherever it is run from; what each job does is the caller's.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::fleet {

// What one encoder's operation came to: ok, or the one message of its failure.
struct JobResult {
  bool ok = false;
  std::string message;
  // Stopped part way by the run's stop (after the exchange under way), not
  // refused by the encoder.
  bool interrupted = false;

  bool operator==(const JobResult&) const = default;
};

struct Job {
  std::string name;  // LOCATION/ENCODER
  // Tasks naming the same port never run at the same time (two encoders on
  // one serial line would garble each other's frames); empty for TCP.
  std::string exclusive_port;
  std::function<JobResult()> run;
};

// Sees every start and end; called with the run's lock held, so one call at
// a time and in the order things happened.
class JobObserver {
 public:
  virtual ~JobObserver() = default;
  virtual void Started(size_t index) = 0;
  virtual void Finished(size_t index, const JobResult& result) = 0;
};

// Runs the tasks on at most `jobs` threads, in the order given as far as the
// ports allow, and returns when all started ones have ended. Once `stop` is
// true no task starts any more; running ones end normally (`stop` may be set
// from a signal handler). Answers each task's result, nullopt for the ones
// never started. The worker threads block SIGINT and SIGTERM, so the calling
// thread alone sees them.
std::vector<std::optional<JobResult>> RunJobs(const std::vector<Job>& tasks, int jobs,
                                              const std::atomic<bool>& stop, JobObserver& observer);

}  // namespace tarvo::fleet
