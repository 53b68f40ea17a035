// tarvoctl's settings store on its own, where no Qt is at hand to compare.
#include "setup/store/ini_settings_store.h"

#include <string>

#include <gtest/gtest.h>

#include "setup/ini_settings_test_support.h"
#include "setup/settings.h"

namespace tarvo::setup {
namespace {

using test::IniSettingsTest;

TEST_F(IniSettingsTest, FolderThatCannotBeMadeFails) {
  test_support::WriteFile(dir_.path() / "Velmar", "in the way");
  IniSettingsStore store(path_);
  EXPECT_EQ(StoreSpeed(store, 4800), -1);
  EXPECT_FALSE(store.ReadText("Speed").has_value());
}

}  // namespace
}  // namespace tarvo::setup
