#include "common/config_folder.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "row_name.h"
#include "support/environment_guard.h"

namespace tarvo::common {
namespace {

struct FolderRow {
  const char* name;
  std::optional<std::string> xdg;  // nullopt: unset
  std::optional<std::string> home;
  std::optional<std::string> expected;
};

class UserConfigFolderTest : public ::testing::TestWithParam<FolderRow> {};

TEST_P(UserConfigFolderTest, OneRuleForEveryFile) {
  test_support::EnvironmentGuard environment;
  environment.Set("XDG_CONFIG_HOME", GetParam().xdg);
  environment.Set("HOME", GetParam().home);
  const auto folder = UserConfigFolder();
  EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, GetParam().expected);
  const auto vendor = VendorConfigFolder();
  EXPECT_EQ(
      vendor ? std::optional<std::string>(vendor->string()) : std::nullopt,
      GetParam().expected ? std::optional<std::string>(*GetParam().expected + "/Velmar") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UserConfigFolderTest,
    ::testing::Values(FolderRow{"absolute xdg wins", "/x", "/h", "/x"},
                      FolderRow{"relative xdg is ignored", "rel/dir", "/h", "/h/.config"},
                      FolderRow{"empty xdg is ignored", "", "/h", "/h/.config"},
                      FolderRow{"unset xdg", std::nullopt, "/h", "/h/.config"},
                      FolderRow{"nothing usable", "rel", "", std::nullopt},
                      FolderRow{"nothing set", std::nullopt, std::nullopt, std::nullopt}),
    testing::RowName());

}  // namespace
}  // namespace tarvo::common
