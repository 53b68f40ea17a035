// GoogleTest's main for the tests without windows, with the lock folder of
// the encoder connections in a temporary folder of this run: no test takes
// a lock in the machine's own /run/lock.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

int main(int argc, char** argv) {
  const tarvo::test_support::TemporaryFolder locks("tarvo-test-locks");
  if (const char* set = std::getenv("TARVO_LOCK_DIR"); set == nullptr || *set == '\0') {
#ifdef _WIN32
    ::_putenv_s("TARVO_LOCK_DIR", locks.path().string().c_str());
#else
    ::setenv("TARVO_LOCK_DIR", locks.path().c_str(), 1);
#endif
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
