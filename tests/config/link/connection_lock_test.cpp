// The connection locks within one process and against what others left:
// turns, cancelling, stale locks, an unusable folder and the names.
#include "config/link/connection_lock.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "config/link/lock_file.h"
#include "support/processes.h"
#include "support/temporary_folder.h"

namespace tarvo::link {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::TemporaryFolder;
using test_support::WriteFile;

// What both systems read out of a lock file another program wrote.
TEST(LockFileTextTest, NamesThePidOrNone) {
  // Blanks before the number and a line end after it, LF or CR LF, do not matter. 0 means no pid,
  // so empty text, a program name, a negative number and zero itself all give 0.
  const struct {
    const char* bytes;
    int pid;
  } cases[] = {
      {"      1234\n", 1234}, {"42", 42},  {"  7\r\n", 7}, {"", 0}, {"   ", 0},
      {"tarvoctl", 0},        {"-5\n", 0}, {"0\n", 0},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(PidInLockText(row.bytes), row.pid) << '"' << row.bytes << '"';
  }
}
// The POSIX lock tests define a struct of the same name in the same namespace; the unnamed
// namespace keeps the two apart.
struct NameRow {
  const char* name;
  std::string lock;
  std::string expected;
};

TEST(ConnectionLockNames, TcpNamesTheHostInLowerCaseAndNoFolder) {
  const NameRow rows[] = {
      {"tcp host in lower case", TcpLockName("Encoder.Example", "4001"),
       "LCK..tarvo-tcp-encoder.example-4001"},
      {"tcp with a slash in the settings", TcpLockName("10.0.0.7/../x", "4001"),
       "LCK..tarvo-tcp-10.0.0.7_.._x-4001"},
  };
  for (const NameRow& row : rows) {
    EXPECT_EQ(row.lock, row.expected) << row.name;
  }
  // The name "TCP/IP" selects the host and port form here, where a COM name leads to the device's
  // name.
  EXPECT_EQ(LockNameOf({"TCP/IP", "127.0.0.1", "4001", 3, 1}), "LCK..tarvo-tcp-127.0.0.1-4001");
}

TEST(ConnectionLock, StaleLockOfADeadProcessIsTakenOver) {
  TemporaryFolder folder("tarvo-locks");
  // The pid belonged to a process that has already ended, so the lock file names a holder that no
  // longer runs.
  const long dead = test_support::EndedProcessId();
  ASSERT_NE(dead, 0);
  char text[16] = {};
  // Ten columns, a newline and the terminating null take 12 of the 16 bytes.
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(dead));
  WriteFile(folder.path() / "LCK..ttyUSB0", text);

  {
    const ConnectionLock lock(folder.path(), "LCK..ttyUSB0", 0ms);
    EXPECT_EQ(lock.outcome(), LockOutcome::kHeld);
    // stoi skips the padding before the number. Finding our own pid shows that the file was
    // rewritten, not merely tolerated.
    EXPECT_EQ(std::stoi(ReadFile(folder.path() / "LCK..ttyUSB0")), OwnPid());
  }
  // Leaving the block ran the lock's destructor, which has to remove the file it took over.
  EXPECT_FALSE(fs::exists(folder.path() / "LCK..ttyUSB0"));
}

// With no wait, a second lock in the same process is busy and names our own pid as the holder, so
// a matching pid does not count as already owning the lock.
TEST(ConnectionLock, LinksOfOneProcessTakeTurnsToo) {
  TemporaryFolder folder("tarvo-locks");
  ConnectionLock first(folder.path(), "LCK..ttyS0", 0ms);
  ASSERT_EQ(first.outcome(), LockOutcome::kHeld);
  const ConnectionLock second(folder.path(), "LCK..ttyS0", 0ms);
  EXPECT_EQ(second.outcome(), LockOutcome::kBusy);
  EXPECT_EQ(second.holder().pid, OwnPid());

  // Declared after first and outside the callback, so the thread outlives the callback and is
  // joined before first is destroyed.
  std::jthread releaser;
  // The callback runs once third finds the lock taken, and starts the thread that frees it. The 20
  // s only bound the wait if the release never gets through.
  const ConnectionLock third(folder.path(), "LCK..ttyS0", 20s, {}, [&](const LockHolder&) {
    releaser = std::jthread([&first] { first.Release(); });
  });
  EXPECT_EQ(third.outcome(), LockOutcome::kHeld);
}

// The callback asks for the stop as soon as the wait meets a holder, so the test does not sit out
// the 60 s. first keeps the lock throughout, which leaves cancelling as the way out.
TEST(ConnectionLock, CancelEndsTheWait) {
  TemporaryFolder folder("tarvo-locks");
  const ConnectionLock first(folder.path(), "LCK..ttyS1", 0ms);
  ASSERT_EQ(first.outcome(), LockOutcome::kHeld);
  std::stop_source stop;
  const ConnectionLock second(folder.path(), "LCK..ttyS1", 60s, stop.get_token(),
                              [&](const LockHolder&) { stop.request_stop(); });
  EXPECT_EQ(second.outcome(), LockOutcome::kCancelled);
}

// No usable lock folder (missing, or not a folder): said once, then every
// link goes on without a lock.
TEST(ConnectionLock, UnusableFolderIsSaidOnceAndWorkGoesOn) {
  TemporaryFolder folder("tarvo-locks");
  WriteFile(folder.path() / "plain-file", "");
  int said = 0;
  // Both locks share this counter. A total of 1 after two different unusable folders shows that
  // the notice is remembered beyond one lock object and not per folder.
  const auto note = [&](const fs::path&, int) { ++said; };
  for (const fs::path& unusable : {folder.path() / "plain-file", folder.path() / "missing"}) {
    const ConnectionLock lock(unusable, "LCK..ttyUSB0", 0ms, {}, {}, note);
    EXPECT_EQ(lock.outcome(), LockOutcome::kUnlocked) << unusable;
  }
  EXPECT_EQ(said, 1);
}

// An empty program name gives the general wording "von einem anderen Programm"; the pid is shown
// either way.
TEST(ConnectionLock, BusyText) {
  EXPECT_EQ(BusyText("COM6", {1234, "tarvoctl"}), "'COM6' belegt von tarvoctl (PID 1234)");
  EXPECT_EQ(BusyText("127.0.0.1:4001", {77, ""}),
            "'127.0.0.1:4001' belegt von einem anderen Programm (PID 77)");
}

}  // namespace
}  // namespace tarvo::link
