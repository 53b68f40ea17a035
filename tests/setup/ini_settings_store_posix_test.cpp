// Two writers at once, each a child process. Linux only: the children come
// from fork; Windows starts a program of its own twice instead
// (ini_settings_store_windows_test.cpp).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/forked_writers.h"
#include "setup/ini_settings_test_support.h"
#include "setup/store/ini_settings_store.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;
using test::IniSettingsTest;

// Two tarvoctl runs storing at the same moment lose neither's values.
TEST_F(IniSettingsTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
  constexpr int kWritesEach = 40;
  EXPECT_TRUE(test::StoreFromTwoProcesses<IniSettingsStore>(path_, kWritesEach));
  EXPECT_EQ(test::LostValues(path_, {'A', 'B'}, kWritesEach), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(path_ + ".lock"));
}

}  // namespace
}  // namespace tarvo::setup
