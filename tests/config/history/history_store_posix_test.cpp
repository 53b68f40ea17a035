// The history store's cases that only Linux can pose: permission bits on
// its folders, a user whom they bind, and the XDG rules for where it lives.
// Windows keeps the user's data folder private through its own access
// rules, which a test cannot take away from the user running it.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/history/history_store.h"
#include "config/history/history_test_support.h"
#include "row_name.h"
#include "support/environment_guard.h"
#include "support/unprivileged.h"

namespace tarvo::history {
namespace {

namespace fs = std::filesystem;
using test::HistoryStoreTest;
using test::Image;
using test::kEncoder;

// Checks the history store against Linux permission bits and environment variables. The first test
// keeps a record and reads the mode of the folders made on the way; the second takes write
// permission from the root and uses the store as an unprivileged user, collecting deviations as
// text to be judged after that run. The last sets XDG_DATA_HOME and HOME and compares the default
// root with the row.
TEST_F(HistoryStoreTest, FoldersAreTheUsersAlone) {
  ASSERT_EQ(store_.Keep(kEncoder, Direction::kSent, RecordId{2}, Image(RecordId{2}, 1)).Message(), "");
  for (const fs::path& folder : {Root(), Root() / kEncoder.location, EncoderFolder()}) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
    EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(HistoryStoreTest, AnUnwritableRootIsAnsweredWithTheReason) {
  // The root is made in advance so that its owner and mode can be set before the store first uses
  // it.
  ASSERT_TRUE(fs::create_directory(Root()));
  // Both folders change owner, so the owner bits decide what the unprivileged user may do in them.
  ASSERT_EQ(
      ::chown(folder_.path().c_str(), test_support::UnprivilegedUser(), test_support::UnprivilegedGroup()),
      0);
  ASSERT_EQ(::chown(Root().c_str(), test_support::UnprivilegedUser(), test_support::UnprivilegedGroup()), 0);
  // 0500 lets the owner list and enter the root but not create anything in it, so making the
  // location's folder fails.
  ASSERT_EQ(::chmod(Root().c_str(), 0500), 0);
  const HistoryStore store(Root());
  const auto result = test_support::RunUnprivileged([&store]() -> std::string {
    // Stays empty if all is well; each deviation adds a line, so one run reports them all.
    std::string wrong;
    // An exception would itself be a failure, as the store has to answer with a message; it is
    // turned into text like the rest.
    try {
      const std::string kept =
          store.Keep(kEncoder, Direction::kSent, RecordId{1}, Image(RecordId{1}, 1)).Message();
      const std::string noted = store.NoteContact(kEncoder).Message();
      const std::string expected =
          "Verlauf nicht gespeichert: " + (store.Root() / kEncoder.location).string() + ": Permission denied";
      // Keep and NoteContact both need the location's folder first, so both must name that path
      // and the same reason.
      for (const std::string& answer : {kept, noted}) {
        if (answer != expected) {
          wrong += "answered '" + answer + "', not '" + expected + "'\n";
        }
      }
      if (!store.List(kEncoder).empty() || store.LastSeen(kEncoder)) {
        wrong += "something was kept\n";
      }
    } catch (const std::exception& error) {
      wrong += std::string("threw ") + error.what();
    }
    return wrong;
  });
  // Where the switch to the unprivileged user is not possible, the test is skipped with the reason
  // instead of failing.
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "");
}

// ---------------------------------------------------------------------------
// Where it lives.

struct RootRow {
  // A nullopt in xdg or home stands for a variable without a value; in expected it means that no
  // root can be determined.
  std::string name;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::optional<std::string> expected;
};

void PrintTo(const RootRow& row, std::ostream* out) {
  *out << row.name;
}

class DefaultRootTest : public ::testing::TestWithParam<RootRow> {};

TEST_P(DefaultRootTest, IsInTheUsersDataFolder) {
  const RootRow& row = GetParam();
  test_support::EnvironmentGuard environment;
  environment.Set("XDG_DATA_HOME", row.xdg);
  environment.Set("HOME", row.home);
  const auto root = HistoryStore::DefaultRoot();
  // The path is turned into text so that a missing root and a found one can be compared with the
  // row in one step.
  EXPECT_EQ(root ? std::optional<std::string>(root->string()) : std::nullopt, row.expected);
}

// XDG_DATA_HOME goes before HOME when both are given. In the last row the XDG value is a relative
// path, which does not count, and with no HOME either there is no root.
INSTANTIATE_TEST_SUITE_P(Rows, DefaultRootTest,
                         ::testing::Values(RootRow{"xdg", "/data", "/h", "/data/tarvo-tools/history"},
                                           RootRow{"home", std::nullopt, "/h",
                                                   "/h/.local/share/tarvo-tools/history"},
                                           RootRow{"neither", "relative", std::nullopt, std::nullopt}),
                         test_support::RowName());

}  // namespace
}  // namespace tarvo::history
