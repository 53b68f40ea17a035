// The case both systems share: a second process holds the lock (started by
// `Holder`, a fork on Linux, a program of its own on Windows); a lock that
// does not wait is refused naming it, and one that waits is told who holds
// it once and gets the lock when the holder lets go.
#pragma once

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "config/link/connection_lock.h"
#include "config/link/lock_file.h"
#include "support/temporary_folder.h"

namespace tarvo::link::test {

// `Holder(folder, name)` takes the lock and offers WaitHeld() ('H' once it
// holds it), pid() and Release().
template <typename Holder>
void ExpectTurnsWithASecondProcess(const std::string& holder_program) {
  using namespace std::chrono_literals;
  const test_support::TemporaryFolder folder("tarvo-locks");
  const std::string name = "LCK..tarvo-tcp-127.0.0.1-4001";
  Holder holder(folder.path(), name);
  ASSERT_EQ(holder.WaitHeld(), 'H');
  EXPECT_EQ(test_support::ReadFile(folder.path() / name),
            std::string(10 - std::to_string(holder.pid()).size(), ' ') + std::to_string(holder.pid()) + "\n");

  const ConnectionLock refused(folder.path(), name, 0ms);
  EXPECT_EQ(refused.outcome(), LockOutcome::kBusy);
  EXPECT_EQ(refused.holder().pid, holder.pid());
  EXPECT_EQ(refused.holder().program, holder_program);

  int notices = 0;
  const ConnectionLock waited(folder.path(), name, 20s, {}, [&](const LockHolder& seen) {
    ++notices;
    EXPECT_EQ(seen.pid, holder.pid());
    holder.Release();
  });
  EXPECT_EQ(waited.outcome(), LockOutcome::kHeld);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(std::stoi(test_support::ReadFile(folder.path() / name)), OwnPid());
}

}  // namespace tarvo::link::test
