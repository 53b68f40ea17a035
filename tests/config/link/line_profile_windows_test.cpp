// Where the line profile is looked for on Windows.
#include <filesystem>

#include <gtest/gtest.h>

#include "config/link/line_profile.h"
#include "support/environment_guard.h"

namespace tarvo::link {
namespace {

// The user's file in the roaming application data first, then the PC's in
// ProgramData, which an administrator sets for everyone.
TEST(ProfileSearchPathsTest, TheUsersFileThenThePCs) {
  ::tarvo::test_support::EnvironmentGuard environment;
  environment.Set("APPDATA", "C:\\Users\\engineer\\AppData\\Roaming");
  environment.Set("ProgramData", "C:\\ProgramData");
  const auto paths = ProfileSearchPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].string(), "C:\\Users\\engineer\\AppData\\Roaming\\Velmar\\TarvoConfig.ini");
  EXPECT_EQ(paths[1].string(), "C:\\ProgramData\\Velmar\\TarvoConfig.ini");

  // No usable variable: nothing is looked for where it would mean a folder
  // of the current drive.
  environment.Set("ProgramData", "ProgramData");
  EXPECT_EQ(ProfileSearchPaths().size(), 1u);
}

}  // namespace
}  // namespace tarvo::link
