#include "config/fleet/fleet_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "common/interrupts_blocked.h"

namespace tarvo::fleet {
namespace {

// How often an idle worker looks at the stop flag; a signal handler cannot
// notify a condition variable.
constexpr auto kStopPoll = std::chrono::milliseconds(50);

class Runner {
 public:
  Runner(const std::vector<Job>& tasks, const std::atomic<bool>& stop, JobObserver& observer)
      : tasks_(tasks), stop_(stop), observer_(observer), results_(tasks.size()), started_(tasks.size()) {}

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (stop_.load()) {
        return;
      }
      const auto next = NextStartable();
      if (next) {
        Run(*next, lock);
        continue;
      }
      if (unstarted_ == 0) {
        return;
      }
      // Everything left waits for a busy serial port.
      changed_.wait_for(lock, kStopPoll);
    }
  }

  std::vector<std::optional<JobResult>> TakeResults() { return std::move(results_); }

 private:
  std::optional<size_t> NextStartable() const {
    for (size_t index = 0; index < tasks_.size(); ++index) {
      if (!started_[index] &&
          (tasks_[index].exclusive_port.empty() || !busy_ports_.contains(tasks_[index].exclusive_port))) {
        return index;
      }
    }
    return std::nullopt;
  }

  void Run(size_t index, std::unique_lock<std::mutex>& lock) {
    const Job& task = tasks_[index];
    started_[index] = true;
    --unstarted_;
    if (!task.exclusive_port.empty()) {
      busy_ports_.insert(task.exclusive_port);
    }
    observer_.Started(index);
    lock.unlock();
    JobResult result = task.run();
    lock.lock();
    if (!task.exclusive_port.empty()) {
      busy_ports_.erase(task.exclusive_port);
    }
    observer_.Finished(index, result);
    results_[index] = std::move(result);
    changed_.notify_all();
  }

  const std::vector<Job>& tasks_;
  const std::atomic<bool>& stop_;
  JobObserver& observer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<JobResult>> results_;
  std::vector<bool> started_;
  size_t unstarted_ = started_.size();
  std::set<std::string, std::less<>> busy_ports_;
};

}  // namespace

std::vector<std::optional<JobResult>> RunJobs(const std::vector<Job>& tasks, int jobs,
                                              const std::atomic<bool>& stop, JobObserver& observer) {
  Runner runner(tasks, stop, observer);
  const size_t workers = std::min(tasks.size(), static_cast<size_t>(std::max(jobs, 1)));
  std::vector<std::thread> threads;
  threads.reserve(workers);
  {
    // The workers inherit a mask without SIGINT and SIGTERM: a signal landing
    // in the middle of a connect or a read would only cut an exchange short.
    const common::InterruptsBlocked blocked;
    for (size_t i = 0; i < workers; ++i) {
      threads.emplace_back([&runner] { runner.Work(); });
    }
  }
  for (auto& thread : threads) {
    thread.join();
  }
  return runner.TakeResults();
}

}  // namespace tarvo::fleet
