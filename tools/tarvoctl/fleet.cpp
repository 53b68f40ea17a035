/*
 * Runs a list of tasks on a few worker threads and reports them on the console in list order. The
 * workers share one Scheduler, whose mutex guards the started flags, busy ports and results and is
 * released only while a task runs or a worker waits. Observer calls happen under that mutex, which
 * is why FleetConsole has no lock of its own. A signal only sets a flag; workers look at it before
 * taking the next task, so a task under way is finished first.
 */
#include "tools/tarvoctl/fleet.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include <sys/ioctl.h>
#include <unistd.h>

#include <pthread.h>

namespace tarvo::ctl {
namespace {

// How often an idle worker looks at the stop flag; a signal handler cannot
// notify a condition variable.
constexpr auto kStopPoll = std::chrono::milliseconds(50);
constexpr size_t kDefaultWidth = 80;

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Does nothing but a lock-free atomic store, since locking, allocating or printing is not allowed
// in a signal handler.
extern "C" void OnInterrupt(int /*signal*/) {
  g_interrupted.store(true);
}

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// In UTF-8 every byte after a character's first has the form 10xxxxxx. For "ü", the bytes C3 BC,
// only BC matches, so the pair counts as one character.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return kDefaultWidth;
}

class Scheduler {
 public:
  Scheduler(const std::vector<FleetTask>& tasks, const std::atomic<bool>& stop, FleetObserver& observer)
      : tasks_(tasks), stop_(stop), observer_(observer), results_(tasks.size()), started_(tasks.size()) {}

  // The loop of each worker thread. It ends when stop is set or no unstarted task is left; tasks
  // still running elsewhere are left to their own workers.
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

  std::vector<std::optional<FleetResult>> TakeResults() { return std::move(results_); }

 private:
  // Needs mutex_ held. It scans from the front each time, so a task whose port is busy is passed
  // over for now and taken first once the port is free.
  std::optional<size_t> NextStartable() const {
    for (size_t index = 0; index < tasks_.size(); ++index) {
      if (!started_[index] &&
          (tasks_[index].exclusive_port.empty() || !busy_ports_.contains(tasks_[index].exclusive_port))) {
        return index;
      }
    }
    return std::nullopt;
  }

  // Enters and leaves with the lock held. The task is marked started and its port busy before the
  // unlock; otherwise another worker could pick the same task or port.
  void Run(size_t index, std::unique_lock<std::mutex>& lock) {
    const FleetTask& task = tasks_[index];
    started_[index] = true;
    --unstarted_;
    if (!task.exclusive_port.empty()) {
      busy_ports_.insert(task.exclusive_port);
    }
    observer_.Started(index);
    lock.unlock();
    FleetResult result = task.run();
    lock.lock();
    if (!task.exclusive_port.empty()) {
      busy_ports_.erase(task.exclusive_port);
    }
    // Comes before the move in the next line, which empties the result's message.
    observer_.Finished(index, result);
    results_[index] = std::move(result);
    changed_.notify_all();
  }

  const std::vector<FleetTask>& tasks_;
  const std::atomic<bool>& stop_;
  FleetObserver& observer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<FleetResult>> results_;
  std::vector<bool> started_;
  // Reads started_, so it must stay declared after it: members are initialized in the order of
  // declaration.
  size_t unstarted_ = started_.size();
  std::set<std::string, std::less<>> busy_ports_;
};

}  // namespace

std::vector<std::optional<FleetResult>> RunFleet(const std::vector<FleetTask>& tasks, int jobs,
                                                 const std::atomic<bool>& stop, FleetObserver& observer) {
  Scheduler scheduler(tasks, stop, observer);
  // A jobs value below 1 counts as 1, and there are never more threads than tasks; an empty list
  // starts none.
  const size_t workers = std::min(tasks.size(), static_cast<size_t>(std::max(jobs, 1)));
  // The workers inherit a mask without SIGINT and SIGTERM: a signal landing
  // in the middle of a connect or a read would only cut an exchange short.
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  // A new thread inherits the mask of its creator, so the signals are blocked before the threads
  // are made and the caller's own mask is put back afterwards.
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (size_t i = 0; i < workers; ++i) {
    threads.emplace_back([&scheduler] { scheduler.Work(); });
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  for (auto& thread : threads) {
    thread.join();
  }
  return scheduler.TakeResults();
}

std::string FormatProgress(size_t done, size_t failed, size_t total, const std::vector<std::string>& running,
                           size_t width) {
  std::string text =
      std::to_string(done) + " of " + std::to_string(total) + " done, " + std::to_string(failed) + " failed";
  for (size_t i = 0; i < running.size(); ++i) {
    text += (i == 0 ? " | " : ", ") + running[i];
  }
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (IsContinuationByte(text[at])) {
      continue;
    }
    if (++characters > width) {
      // Here `at` is the first byte of the first character too many, so the cut never splits a
      // character: with width 4, "5 of 12 done" is cut at byte 4 to "5 of".
      text.resize(at);
      break;
    }
  }
  return text;
}

std::string FormatSummary(size_t total, size_t ok, size_t failed) {
  std::string text = std::to_string(total) + (total == 1 ? " encoder: " : " encoders: ") +
                     std::to_string(ok) + " OK, " + std::to_string(failed) + " failed";
  if (ok + failed < total) {
    text += ", " + std::to_string(total - ok - failed) + " not started";
  }
  return text;
}

FleetConsole::FleetConsole(const std::vector<FleetTask>& tasks, bool print_ok, bool progress)
    : results_(tasks.size()), print_ok_(print_ok), progress_(progress) {
  names_.reserve(tasks.size());
  for (const auto& task : tasks) {
    names_.push_back(task.name);
  }
}

void FleetConsole::Started(size_t index) {
  running_.push_back(index);
  Redraw();
}

void FleetConsole::Finished(size_t index, const FleetResult& result) {
  std::erase(running_, index);
  ++done_;
  failed_ += result.ok ? 0 : 1;
  results_[index] = result;
  PrintReady();
  Redraw();
}

// Call it only after RunFleet has returned, as it takes no lock. Unlike PrintReady it steps over
// tasks without a result, so those finished behind a gap are printed too.
void FleetConsole::Close(const std::vector<std::optional<FleetResult>>& results) {
  for (; next_ < results.size(); ++next_) {
    if (results[next_] && !results_[next_]) {
      results_[next_] = results[next_];
    }
    if (results_[next_]) {
      PrintResult(next_, *results_[next_]);
    }
  }
  ClearProgress();
}

// Stops at the first gap. If tasks 0 and 2 are finished, 0 is printed and next_ stays at 1; when 1
// finishes, 1 and 2 are printed together.
void FleetConsole::PrintReady() {
  for (; next_ < results_.size() && results_[next_]; ++next_) {
    PrintResult(next_, *results_[next_]);
  }
}

void FleetConsole::PrintResult(size_t index, const FleetResult& result) {
  if (result.ok && !print_ok_) {
    return;
  }
  // The progress line has no line end, so a result written without clearing it would land behind
  // it on the same row.
  ClearProgress();
  if (result.ok) {
    Write(stdout, names_[index] + ": OK\n");
  } else {
    Write(stderr, names_[index] + ": " + result.message + "\n");
  }
}

void FleetConsole::Redraw() {
  if (!progress_) {
    return;
  }
  std::vector<std::string> running;
  running.reserve(running_.size());
  for (const size_t index : running_) {
    running.push_back(names_[index]);
  }
  // One column short of the width, so the line never wraps and \r returns
  // to its start.
  const size_t width = TerminalWidth();
  Write(stderr,
        "\r\033[K" + FormatProgress(done_, failed_, names_.size(), running, width > 1 ? width - 1 : 1));
  progress_shown_ = true;
}

void FleetConsole::ClearProgress() {
  if (progress_shown_) {
    Write(stderr, "\r\033[K");
    progress_shown_ = false;
  }
}

bool StderrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

const std::atomic<bool>& CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The reset applies to each signal separately: after a first Ctrl+C, a SIGTERM still only sets
  // the flag.
  action.sa_flags = SA_RESETHAND;  // the second Ctrl+C ends the process
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return g_interrupted;
}

}  // namespace tarvo::ctl
