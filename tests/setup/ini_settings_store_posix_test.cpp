// Two writers at once, each a child process. Linux only: the children come
// from fork; Windows starts a program of its own twice instead
// (ini_settings_store_windows_test.cpp).
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "setup/ini_settings_test_support.h"
#include "setup/store/ini_settings_store.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;
using test::IniSettingsTest;

// Two tarvoctl runs storing at the same moment lose neither's values.
TEST_F(IniSettingsTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
  constexpr int kWritesEach = 40;
  const auto writer = [this](char prefix) {
    const pid_t child = ::fork();
    if (child == 0) {
      IniSettingsStore store(path_);
      int failures = 0;
      for (int i = 0; i < kWritesEach; ++i) {
        failures += store.WriteNumber(std::string(1, prefix) + std::to_string(i), i) != 0 ? 1 : 0;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    return child;
  };
  const pid_t first = writer('A');
  const pid_t second = writer('B');
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (const pid_t child : {first, second}) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(test::LostValues(path_, {'A', 'B'}, kWritesEach), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(path_ + ".lock"));
}

}  // namespace
}  // namespace tarvo::setup
