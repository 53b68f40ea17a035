// tarvoctl's settings file in a folder of its own, where the window
// program would keep it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/store/ini_settings_store.h"
#include "setup/two_writers.h"
#include "support/temporary_folder.h"

namespace tarvo::setup::test {

class IniSettingsTest : public ::testing::Test {
 protected:
  std::string FileText() const { return test_support::ReadFile(path_); }
  void SetFileText(const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    test_support::WriteFile(path_, text);
  }

  test_support::TemporaryFolder dir_{"ini-settings"};
  std::string path_ = (dir_.path() / "Velmar" / "TarvoSetup.conf").string();
};

// What two writers of tarvoctl's store left out (two_writers.h).
inline std::vector<std::string> LostValues(const std::string& path, const std::vector<char>& writers,
                                           int count) {
  return LostValues<IniSettingsStore>(path, writers, count);
}

}  // namespace tarvo::setup::test
