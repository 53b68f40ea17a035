// Where the line profile is looked for on Windows: the user's own file in
// the roaming application data comes first.
#include <filesystem>

#include <gtest/gtest.h>

#include "config/link/line_profile.h"
#include "support/environment_guard.h"

namespace tarvo::link {
namespace {

TEST(ProfileSearchPathsTest, TheUsersFileIsInTheRoamingAppData) {
  ::tarvo::test_support::EnvironmentGuard environment;
  environment.Set("APPDATA", "C:\\Users\\engineer\\AppData\\Roaming");
  const auto paths = ProfileSearchPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths[0].string(), "C:\\Users\\engineer\\AppData\\Roaming\\Velmar\\TarvoConfig.ini");
}

}  // namespace
}  // namespace tarvo::link
