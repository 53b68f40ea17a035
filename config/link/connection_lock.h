#pragma once

// One encoder, one conversation at a time, across programs and users. Every
// run of exchanges with an encoder holds a lock on its connection:
//
//   serial port  LCK..<device> in the lock folder, for the real device the
//                COM name and its symbolic links lead to ("LCK..ttyUSB0"),
//                the UUCP lock that minicom and picocom write and check;
//   TCP/IP       LCK..tarvo-tcp-<host>-<port> in the same folder.
//
// The lock folder is $TARVO_LOCK_DIR when set and not empty, else /run/lock
// (on Windows %ProgramData%\tarvo-tools\locks).
// Where it cannot be used the lock is said to be missing once per process
// and the work goes on without it. Links of one process take turns, too.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "config/link/connection_settings.h"

namespace tarvo::link {

inline constexpr std::string_view kDefaultLockFolder = "/run/lock";

std::filesystem::path LockFolder();

// "LCK.." and the device's path below /dev with "/" as "_" ("/dev/pts/3"
// gives "LCK..pts_3"); a device elsewhere gives its file name.
std::string SerialLockName(const std::filesystem::path& device);
// "LCK..tarvo-tcp-<host>-<port>", the host in lower case.
std::string TcpLockName(std::string_view host, std::string_view port);
// The lock of a connection: the TCP name for port name "TCP/IP", else the
// serial name of the device the port name opens, its links resolved.
// Empty when a serial port name leads to no device.
std::string LockNameOf(const ConnectionSettings& connection);

// Who holds a lock: the PID and its program's name ("tarvoctl").
struct LockHolder {
  int pid = 0;
  std::string program;
};

enum class LockOutcome {
  kHeld,       // this object holds the lock until it is destroyed
  kBusy,       // another holder kept it for the whole wait: holder()
  kCancelled,  // the stop token asked us to give up
  kUnlocked,   // no lock folder to use: go on without (said once)
};

class ConnectionLock {
 public:
  // Called once when a wait begins, with who holds the lock.
  using WaitNotice = std::function<void(const LockHolder&)>;
  // Called once per process when the lock folder cannot be used.
  using FolderNotice = std::function<void(const std::filesystem::path& folder, int error)>;

  ConnectionLock() = default;
  // Takes the lock `name` in `folder`, waiting up to `wait` (zero: one try)
  // while another process or another link of this one holds it. A lock whose
  // process is gone is taken over.
  ConnectionLock(const std::filesystem::path& folder, const std::string& name, std::chrono::milliseconds wait,
                 std::stop_token cancel = {}, const WaitNotice& waiting = {},
                 const FolderNotice& no_folder = {});
  ~ConnectionLock();
  ConnectionLock(ConnectionLock&& other) noexcept;
  ConnectionLock& operator=(ConnectionLock&& other) noexcept;
  ConnectionLock(const ConnectionLock&) = delete;
  ConnectionLock& operator=(const ConnectionLock&) = delete;

  LockOutcome outcome() const { return outcome_; }
  // Usable once the outcome is kBusy.
  const LockHolder& holder() const { return holder_; }
  // Gives the lock back now (the destructor does it otherwise).
  void Release();

 private:
  LockOutcome outcome_ = LockOutcome::kUnlocked;
  LockHolder holder_;
  std::filesystem::path file_;
  bool held_ = false;
};

// "'COM6' belegt von tarvoctl (PID 1234)".
std::string BusyText(std::string_view connection_name, const LockHolder& holder);

}  // namespace tarvo::link
