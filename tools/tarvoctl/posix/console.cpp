#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "common/posix/interrupts_blocked.h"
#include "tools/tarvoctl/console_platform.h"
#include "tools/tarvoctl/fleet_console.h"

namespace tarvo::ctl {
namespace {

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

}  // namespace

size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return kDefaultWidth;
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
