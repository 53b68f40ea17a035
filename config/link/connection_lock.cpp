#include "config/link/connection_lock.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "comlink/port_names.h"
#include "config/link/lock_file.h"

namespace tarvo::link {

namespace fs = std::filesystem;

namespace {

// How often a waiting link looks at the lock file again.
constexpr std::chrono::milliseconds kLockPollSlice{100};

// The locks the links of this process hold: the PID in the file is the same
// for all of them, so they take turns here.
struct ProcessLocks {
  std::mutex mutex;
  std::condition_variable_any released;
  std::set<fs::path> held;
};

ProcessLocks& Locks() {
  static ProcessLocks locks;
  return locks;
}

std::atomic<bool> g_folder_said{false};

}  // namespace

fs::path LockFolder() {
  const char* folder = std::getenv("TARVO_LOCK_DIR");
  if (folder != nullptr && *folder != '\0') {
    return folder;
  }
  return SystemLockFolder();
}

std::string SerialLockName(const fs::path& device) {
  const fs::path relative = device.lexically_relative("/dev");
  std::string name =
      !relative.empty() && *relative.begin() != ".." ? relative.string() : device.filename().string();
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

std::string TcpLockName(std::string_view host, std::string_view port) {
  std::string name = "LCK..tarvo-tcp-";
  for (const char c : host) {
    // No path separator may reach the file name, whatever the settings hold.
    name.push_back(c == '/' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  name.push_back('-');
  for (const char c : port) {
    name.push_back(c == '/' ? '_' : c);
  }
  return name;
}

std::string LockNameOf(const ConnectionSettings& connection) {
  if (connection.UsesTcp()) {
    return TcpLockName(connection.IpAddress, connection.TcpPort);
  }
  const std::string device = comlink::PortDevicePath(comlink::PortNumberFromName(connection.PortName));
  if (device.empty()) {
    return {};
  }
  std::error_code error;
  const fs::path real = fs::canonical(device, error);
  return SerialLockName(error ? fs::path(device) : real);
}

ConnectionLock::ConnectionLock(const fs::path& folder, const std::string& name,
                               std::chrono::milliseconds wait, std::stop_token cancel,
                               const WaitNotice& waiting, const FolderNotice& no_folder)
    : file_(folder / name) {
  const std::stop_token stop = std::move(cancel);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  ProcessLocks& locks = Locks();
  std::unique_lock guard(locks.mutex);
  bool noticed = false;
  // Bounded by the deadline: every round either returns or waits one slice.
  while (true) {
    if (stop.stop_requested()) {
      outcome_ = LockOutcome::kCancelled;
      return;
    }
    if (!locks.held.contains(file_)) {
      const LockAttempt attempt = TryLockFile(file_);
      switch (attempt.state) {
        case LockAttempt::State::kTaken:
          locks.held.insert(file_);
          held_ = true;
          outcome_ = LockOutcome::kHeld;
          return;
        case LockAttempt::State::kFolderUnusable:
          if (!g_folder_said.exchange(true) && no_folder) {
            no_folder(folder, attempt.error);
          }
          outcome_ = LockOutcome::kUnlocked;
          return;
        case LockAttempt::State::kHeldByOther:
          holder_.pid = attempt.holder_pid;
          break;
      }
    } else {
      holder_.pid = OwnPid();
    }
    if (holder_.pid > 0) {
      holder_.program = ProgramName(holder_.pid);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      outcome_ = LockOutcome::kBusy;
      return;
    }
    if (!noticed && waiting) {
      noticed = true;
      guard.unlock();
      waiting(holder_);
      guard.lock();
    }
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + kLockPollSlice);
    locks.released.wait_until(guard, stop, until, [] { return false; });
  }
}

ConnectionLock::~ConnectionLock() {
  Release();
}

ConnectionLock::ConnectionLock(ConnectionLock&& other) noexcept
    : outcome_(other.outcome_),
      holder_(std::move(other.holder_)),
      file_(std::move(other.file_)),
      held_(other.held_) {
  other.held_ = false;
}

ConnectionLock& ConnectionLock::operator=(ConnectionLock&& other) noexcept {
  if (this != &other) {
    Release();
    outcome_ = other.outcome_;
    holder_ = std::move(other.holder_);
    file_ = std::move(other.file_);
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void ConnectionLock::Release() {
  if (!held_) {
    return;
  }
  held_ = false;
  ProcessLocks& locks = Locks();
  {
    const std::lock_guard guard(locks.mutex);
    ReleaseLockFile(file_);
    locks.held.erase(file_);
  }
  locks.released.notify_all();
}

std::string BusyText(std::string_view connection_name, const LockHolder& holder) {
  std::string text = "'";
  text.append(connection_name).append("' belegt von ");
  text.append(holder.program.empty() ? std::string("einem anderen Programm") : holder.program);
  if (holder.pid > 0) {
    text.append(" (PID ").append(std::to_string(holder.pid)).append(")");
  }
  return text;
}

int PidInLockText(std::string_view bytes) {
  bytes.remove_prefix(std::min(bytes.find_first_not_of(' '), bytes.size()));
  int pid = 0;
  if (std::from_chars(bytes.data(), bytes.data() + bytes.size(), pid).ec == std::errc() && pid > 0) {
    return pid;
  }
  return 0;
}

}  // namespace tarvo::link
