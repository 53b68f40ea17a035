// Where the line profile is looked for on Linux: the XDG folders.
#include <filesystem>

#include <gtest/gtest.h>

#include "config/link/line_profile.h"
#include "support/environment_guard.h"
#include "support/temporary_folder.h"

namespace tarvo::link {
namespace {

TEST(ProfileSearchPathsTest, FollowTheXdgConfigHome) {
  const ::tarvo::test_support::TemporaryFolder folder("link-profile");
  const std::filesystem::path root = folder.path();
  ::tarvo::test_support::EnvironmentGuard environment;
  environment.Set("XDG_CONFIG_HOME", root.string());
  // The size is asserted before the elements are indexed, since a shorter list would be read past
  // its end.
  const auto paths = ProfileSearchPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], root / "Velmar" / "TarvoConfig.ini");
  EXPECT_EQ(paths[1], std::filesystem::path("/etc/xdg/Velmar/TarvoConfig.ini"));

  // A relative XDG_CONFIG_HOME is passed over and the first path comes from HOME instead, here
  // /home/engineer/.config. The variable is still set, so this shows that its value is checked and
  // not just its presence.
  environment.Set("XDG_CONFIG_HOME", "relative/dir");
  environment.Set("HOME", "/home/engineer");
  EXPECT_EQ(ProfileSearchPaths()[0], std::filesystem::path("/home/engineer/.config/Velmar/TarvoConfig.ini"));
}

}  // namespace
}  // namespace tarvo::link
