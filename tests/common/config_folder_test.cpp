/*
 * Checks how the per-user configuration and data folders are chosen from the environment. An
 * absolute XDG variable wins; otherwise the folder is built under HOME, and with neither usable
 * there is no folder at all. Every row sets the variables through an EnvironmentGuard, then calls
 * the function for its kind of folder and compares the path or its absence.
 */
#include "common/config_folder.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "row_name.h"
#include "support/environment_guard.h"

namespace tarvo::common {
namespace {

enum class Folder { kConfig, kData };

// Optional strings keep an unset variable apart from one set to the empty string, and in
// `expected` nullopt means that no folder is answered.
struct FolderRow {
  const char* name;
  Folder folder;
  std::optional<std::string> xdg;  // the folder's own variable; nullopt: unset
  std::optional<std::string> home;
  std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages.
void PrintTo(const FolderRow& row, std::ostream* out) {
  *out << row.name;
}

class UserFolderTest : public ::testing::TestWithParam<FolderRow> {};

TEST_P(UserFolderTest, OneRuleForEveryFile) {
  const FolderRow& row = GetParam();
  const bool config = row.folder == Folder::kConfig;
  test_support::EnvironmentGuard environment;
  environment.Set(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME", row.xdg);
  // The other folder's variable set too: each folder must keep to its own.
  environment.Set(config ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME", "/other");
  environment.Set("HOME", row.home);
  const auto folder = config ? UserConfigFolder() : UserDataFolder();
  EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, row.expected);
  if (config) {
    const auto vendor = VendorConfigFolder();
    // The vendor folder follows the configuration folder, so "/x" gives "/x/Velmar" and no folder
    // gives none.
    EXPECT_EQ(vendor ? std::optional<std::string>(vendor->string()) : std::nullopt,
              row.expected ? std::optional<std::string>(*row.expected + "/Velmar") : std::nullopt);
  }
}

// In the "nothing usable" rows the XDG value is relative and HOME is empty, so both sources drop
// out.
INSTANTIATE_TEST_SUITE_P(
    Rows, UserFolderTest,
    ::testing::Values(FolderRow{"absolute xdg wins", Folder::kConfig, "/x", "/h", "/x"},
                      FolderRow{"relative xdg is ignored", Folder::kConfig, "rel/dir", "/h", "/h/.config"},
                      FolderRow{"empty xdg is ignored", Folder::kConfig, "", "/h", "/h/.config"},
                      FolderRow{"unset xdg", Folder::kConfig, std::nullopt, "/h", "/h/.config"},
                      FolderRow{"nothing usable", Folder::kConfig, "rel", "", std::nullopt},
                      FolderRow{"nothing set", Folder::kConfig, std::nullopt, std::nullopt, std::nullopt},
                      FolderRow{"data absolute xdg wins", Folder::kData, "/x", "/h", "/x"},
                      FolderRow{"data relative xdg is ignored", Folder::kData, "rel/dir", "/h",
                                "/h/.local/share"},
                      FolderRow{"data empty xdg is ignored", Folder::kData, "", "/h", "/h/.local/share"},
                      FolderRow{"data unset xdg", Folder::kData, std::nullopt, "/h", "/h/.local/share"},
                      FolderRow{"data nothing usable", Folder::kData, "rel", "", std::nullopt},
                      FolderRow{"data nothing set", Folder::kData, std::nullopt, std::nullopt, std::nullopt}),
    test_support::RowName());

}  // namespace
}  // namespace tarvo::common
