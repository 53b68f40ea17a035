#include "tools/tarvoctl/fleet_console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "common/posix/interrupts_blocked.h"
#include "tools/tarvoctl/fleet_text.h"

namespace tarvo::ctl {
namespace {

using fleet::Job;
using fleet::JobResult;

constexpr size_t kDefaultWidth = 80;

std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free number");
// The handler's wake-up for the thread that stops the links' token: a
// stop_source may take a lock, which a signal handler must not.
std::array<int, 2> g_wake{-1, -1};

// Never destroyed: the watching thread may still hold it while the process ends.
std::stop_source& LinkStop() {
  static auto* const source = new std::stop_source;
  return *source;
}

extern "C" void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  int none = 0;
  g_signal.compare_exchange_strong(none, signal_number);
  g_interrupted.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);
  errno = saved_errno;
}

void WatchForInterrupt() {
  char byte = 0;
  while (::read(g_wake[0], &byte, 1) < 0 && errno == EINTR) {
  }
  LinkStop().request_stop();
}

// The pipe and its reader, once per process; the reader blocks the signals,
// so they keep landing where they did before.
void StartWatching() {
  if (::pipe2(g_wake.data(), O_CLOEXEC) != 0) {
    return;  // the flag still stops the run between encoders
  }
  const common::InterruptsBlocked blocked;
  std::thread(WatchForInterrupt).detach();
}

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return kDefaultWidth;
}

}  // namespace

FleetConsole::FleetConsole(const std::vector<Job>& tasks, bool print_ok, bool progress)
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

void FleetConsole::Finished(size_t index, const JobResult& result) {
  std::erase(running_, index);
  ++done_;
  failed_ += result.ok ? 0 : 1;
  results_[index] = result;
  PrintReady();
  Redraw();
}

void FleetConsole::Close(const std::vector<std::optional<JobResult>>& results) {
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

void FleetConsole::PrintReady() {
  for (; next_ < results_.size() && results_[next_]; ++next_) {
    PrintResult(next_, *results_[next_]);
  }
}

void FleetConsole::PrintResult(size_t index, const JobResult& result) {
  if (result.ok && !print_ok_) {
    return;
  }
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
  static std::once_flag watching;
  std::call_once(watching, StartWatching);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the second Ctrl+C ends the process
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return g_interrupted;
}

std::stop_token InterruptToken() {
  return LinkStop().get_token();
}

int InterruptExitStatus() {
  const int signal_number = g_signal.load();
  return signal_number == 0 ? 0 : 128 + signal_number;
}

}  // namespace tarvo::ctl
