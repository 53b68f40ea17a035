// The connection locks' Linux side: the UUCP names of serial devices, the
// links that lead two COM names to one device, and a lock another process
// holds, stepped through with fork and pipes.
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sched.h>

#include "comlink/port_names.h"
#include "config/link/connection_lock.h"
#include "config/link/posix/lock_file.h"
#include "second_process_lock.h"
#include "support/temporary_folder.h"

namespace tarvo::link {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::TemporaryFolder;
using test_support::WriteFile;

struct NameRow {
  const char* name;
  std::string lock;
  std::string expected;
};

TEST(ConnectionLockNames, FollowTheUucpConvention) {
  const NameRow rows[] = {
      {"usb adapter", SerialLockName("/dev/ttyUSB0"), "LCK..ttyUSB0"},
      {"pseudo-terminal below /dev/pts", SerialLockName("/dev/pts/3"), "LCK..pts_3"},
      {"device outside /dev", SerialLockName("/tmp/ports/ttyV0"), "LCK..ttyV0"},
  };
  for (const NameRow& row : rows) {
    EXPECT_EQ(row.lock, row.expected) << row.name;
  }
}

// Two COM names and a symbolic link chain to one device share one lock: the
// device, not the name, is what two programs must not use at once.
TEST(ConnectionLockNames, SerialNamesLeadToTheRealDevice) {
  TemporaryFolder ports("tarvo-lock-ports");
  const fs::path device = ports.path() / "ttyFAKE0";
  WriteFile(device, "");
  fs::create_symlink(device, ports.path() / "by-id");
  fs::create_symlink(ports.path() / "by-id", ports.path() / "COM6");
  fs::create_symlink(device, ports.path() / "COM7");
  ::setenv("TARVO_PORTS_DIR", ports.path().c_str(), 1);
  ConnectionSettings com6{"COM6", "", "", 3, 1};
  ConnectionSettings com7{"COM7", "", "", 3, 1};
  EXPECT_EQ(LockNameOf(com6), "LCK..ttyFAKE0");
  EXPECT_EQ(LockNameOf(com7), "LCK..ttyFAKE0");
  ::unsetenv("TARVO_PORTS_DIR");
}

// A pipe pair to step a child process through holding a lock.
class Child {
 public:
  // The child takes `name` in `folder`, says so, and gives it back when told.
  Child(const fs::path& folder, const std::string& name) {
    EXPECT_EQ(::pipe(to_child_), 0);
    EXPECT_EQ(::pipe(to_parent_), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      const ConnectionLock lock(folder, name, 0ms);
      const char held = lock.outcome() == LockOutcome::kHeld ? 'H' : 'N';
      (void)!::write(to_parent_[1], &held, 1);
      char go = 0;
      (void)!::read(to_child_[0], &go, 1);
      // Not the destructor: _exit runs none, so give the lock back by hand.
      posix::ReleaseLockFile(folder / name);
      ::_exit(0);
    }
  }
  ~Child() {
    Release();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    for (const int fd : {to_child_[0], to_child_[1], to_parent_[0], to_parent_[1]}) {
      ::close(fd);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  char WaitHeld() {
    char held = 0;
    // The child answers at once; the read ends when it writes or exits.
    return ::read(to_parent_[0], &held, 1) == 1 ? held : 0;
  }
  void Release() {
    if (!released_) {
      released_ = true;
      const char go = 'G';
      (void)!::write(to_child_[1], &go, 1);
    }
  }
  int pid() const { return pid_; }

 private:
  int to_child_[2] = {-1, -1};
  int to_parent_[2] = {-1, -1};
  int pid_ = -1;
  bool released_ = false;
};

TEST(ConnectionLock, SecondProcessWaitsItsTurnOrFailsAtOnceWithoutWait) {
  test::ExpectTurnsWithASecondProcess<Child>(
      posix::ProgramName(posix::OwnPid()));  // the fork runs our program
}

// Processes that take and release one lock file over and over, as a writer
// storing many values in a row does, never hold it at the same time: a file
// released between another's refused create and its look at the file is
// made again, not removed from under its next holder. Each round adds one
// to a count under the lock; a round two holders shared loses one, or
// finds the count half written.
TEST(LockFile, ProcessesTakingItInTurnNeverHoldItTogether) {
  constexpr int kProcesses = 4;
  constexpr int kRounds = 500;
  TemporaryFolder folder("tarvo-lock-turns");
  const fs::path lock = folder.path() / "LCK..turns";
  const fs::path count = folder.path() / "count";
  WriteFile(count, "0");
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int round = 0; round < kRounds; ++round) {
        // Bounded in tries and time; a turn comes within microseconds.
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        for (long tries = 0; TryLockFile(lock).state != LockAttempt::State::kTaken; ++tries) {
          if (tries > 10'000'000 || std::chrono::steady_clock::now() > give_up) {
            ::_exit(2);
          }
          ::sched_yield();
        }
        // A count half written by another holder ends this one at once.
        const std::string text = ReadFile(count);
        int value = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) {
          ::_exit(3);
        }
        WriteFile(count, std::to_string(value + 1));
        ReleaseLockFile(lock);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "3: a half-written count, 2: no turn came";
  }
  EXPECT_EQ(ReadFile(count), std::to_string(kProcesses * kRounds));
  EXPECT_FALSE(fs::exists(lock));
}

}  // namespace
}  // namespace tarvo::link
