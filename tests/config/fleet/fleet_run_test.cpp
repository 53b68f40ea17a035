// The fleet's job runner with tasks that only keep count: how many run at once,
// that a serial port is never shared, the order of the results and what a
// stop leaves unstarted.
#include "config/fleet/fleet_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo::fleet {
namespace {

using namespace std::chrono_literals;

// Keeps the calls in order; they come with the run's lock held.
class EventLog : public JobObserver {
 public:
  // Adds to the list without a lock of its own, which is sound as long as the runner makes its
  // observer calls one at a time.
  void Started(size_t index) override { events.push_back("start " + std::to_string(index)); }
  void Finished(size_t index, const JobResult& result) override {
    // Gives lines such as "end 0 ok" or "end 2 failed", so a test can compare the whole course of
    // a run as plain text.
    events.push_back("end " + std::to_string(index) + (result.ok ? " ok" : " failed"));
  }
  std::vector<std::string> events;
};

// Counts what runs at once, overall and per port.
class Overlap {
 public:
  // Stands in for a backup: counts itself in, sleeps, counts itself out and returns the result it
  // was told to give. Overlapping calls are seen through the counters.
  JobResult Hold(const std::string& port, std::chrono::milliseconds how_long, bool ok) {
    {
      // The inner block releases the lock before the sleep. Held through it, the lock itself would
      // keep the tasks apart and most_ could not pass 1.
      std::lock_guard lock(mutex_);
      most_ = std::max(most_, ++running_);
      // An empty port means no serial port and is not tracked. A second holder of the same port
      // raises its count to 2 and sets the flag, which then stays set.
      if (!port.empty() && ++on_port_[port] > 1) {
        port_shared_ = true;
      }
    }
    std::this_thread::sleep_for(how_long);
    std::lock_guard lock(mutex_);
    --running_;
    if (!port.empty()) {
      --on_port_[port];
    }
    return {ok, ok ? "" : "no answer"};
  }
  // Read without the lock, so call it after RunJobs has returned and no task is counting any more.
  int Most() const { return most_; }
  bool PortShared() const { return port_shared_; }

 private:
  std::mutex mutex_;
  int running_ = 0;
  int most_ = 0;
  bool port_shared_ = false;
  std::map<std::string, int> on_port_;
};

// The tasks keep a reference to overlap, which must therefore outlive the run; port, duration and
// result are copied into each task.
std::vector<Job> Tasks(Overlap& overlap, const std::vector<std::string>& ports,
                       std::chrono::milliseconds each = 20ms) {
  std::vector<Job> tasks;
  for (size_t i = 0; i < ports.size(); ++i) {
    const std::string port = ports[i];
    // Indexes 2, 5 and so on fail. The tests use the same formula to check that a result stands at
    // its own task's index.
    const bool ok = i % 3 != 2;  // every third one fails
    tasks.push_back({"Site/Enc" + std::to_string(i), port,
                     [&overlap, port, each, ok] { return overlap.Hold(port, each, ok); }});
  }
  return tasks;
}

struct JobsCase {
  const char* name;
  std::vector<std::string> ports;
  int jobs;
  int most_at_once;  // what the run must reach, and never exceed
};

void PrintTo(const JobsCase& c, std::ostream* out) {
  *out << c.name;
}

class RunnerJobs : public ::testing::TestWithParam<JobsCase> {};

TEST_P(RunnerJobs, RunsAsManyAsAllowedNeverSharesAPortAndAnswersInTheTasksOrder) {
  const JobsCase& c = GetParam();
  Overlap overlap;
  const auto tasks = Tasks(overlap, c.ports);
  EventLog log;
  const std::atomic<bool> stop{false};
  const auto results = RunJobs(tasks, c.jobs, stop, log);

  ASSERT_EQ(results.size(), tasks.size());
  for (size_t i = 0; i < results.size(); ++i) {
    // Nothing sets stop in this run, so an empty result would mean a task was passed over.
    ASSERT_TRUE(results[i].has_value()) << i;
    EXPECT_EQ(results[i]->ok, i % 3 != 2) << i;
    EXPECT_EQ(results[i]->message, i % 3 != 2 ? "" : "no answer") << i;
  }
  EXPECT_FALSE(overlap.PortShared());
  // The upper limit is exact, while the lower one below asks for two at most: with 4 allowed, two
  // overlapping tasks are enough, so a slow thread start does not fail the test.
  EXPECT_LE(overlap.Most(), c.most_at_once);
  // Tasks that hold 20 ms each and start together overlap unless held back.
  EXPECT_GE(overlap.Most(), std::min(c.most_at_once, 2));
  // One start and one end for each task, failed ones included.
  EXPECT_EQ(log.events.size(), 2 * tasks.size());
}

// The last number follows from jobs, tasks and ports together. In SerialBesideTcp the three COM1
// tasks take turns and count as one, and the two without a port run beside them, which makes 3
// although 8 jobs are allowed. A job count of 0 is treated as 1.
INSTANTIATE_TEST_SUITE_P(
    Fleet, RunnerJobs,
    ::testing::Values(JobsCase{"OneJobOneAtATime", {"", "", "", ""}, 1, 1},
                      JobsCase{"TcpUpToTheJobs", {"", "", "", "", "", ""}, 4, 4},
                      JobsCase{"MoreJobsThanTasks", {"", ""}, 16, 2},
                      JobsCase{"NoJobsMeansOne", {"", "", ""}, 0, 1},
                      JobsCase{"OneSerialPortTakesTurns", {"COM1", "COM1", "COM1", "COM1"}, 4, 1},
                      JobsCase{"TwoPortsTwoAtATime", {"COM1", "COM2", "COM1", "COM2", "COM1"}, 8, 2},
                      JobsCase{"SerialBesideTcp", {"COM1", "COM1", "", "", "COM1"}, 8, 3}),
    [](const ::testing::TestParamInfo<JobsCase>& tested) { return std::string(tested.param.name); });

TEST(FleetRun, AStopStartsNothingMoreAndLetsTheRunningOnesEnd) {
  std::atomic<bool> stop{false};
  std::vector<Job> tasks;
  for (int i = 0; i < 6; ++i) {
    // The shared port forces the tasks into single file despite the 4 jobs, which makes the order
    // of events predictable.
    tasks.push_back({"Site/Enc" + std::to_string(i), "COM1", [&stop, i] {
                       if (i == 1) {
                         // Set from inside task 1, which still ends normally; tasks 2 to 5 must
                         // then not start.
                         stop = true;  // as Ctrl+C during the second encoder
                       }
                       return JobResult{true, {}};
                     }});
  }
  EventLog log;
  const auto results = RunJobs(tasks, 4, stop, log);
  ASSERT_EQ(results.size(), 6U);
  // Checks that both results are present; that they are good is read from the log below.
  EXPECT_TRUE(results[0] && results[1]);
  // Six tasks less the two that ran leaves four without a result.
  EXPECT_EQ(std::count(results.begin(), results.end(), std::nullopt), 4);
  EXPECT_EQ(log.events, (std::vector<std::string>{"start 0", "end 0 ok", "start 1", "end 1 ok"}));
}

TEST(FleetRun, AStopBeforeTheStartRunsNothingAndNoTasksIsNoWork) {
  const std::atomic<bool> stop{true};
  int runs = 0;
  const std::vector<Job> tasks{{"Site/Enc", "", [&runs] {
                                  ++runs;
                                  return JobResult{true, {}};
                                }}};
  EventLog log;
  // The result list keeps one place per task even if nothing ran, so a caller can still match
  // results to tasks by index.
  EXPECT_EQ(RunJobs(tasks, 2, stop, log), std::vector<std::optional<JobResult>>{std::nullopt});
  EXPECT_EQ(runs, 0);
  const std::atomic<bool> go{false};
  EXPECT_TRUE(RunJobs({}, 8, go, log).empty());
  // The same log served both runs, so this covers the stopped one and the empty one.
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace tarvo::fleet
