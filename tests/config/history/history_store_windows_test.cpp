// The history store's Windows side: where it lives, and a file that another
// program holds open, which Windows, unlike Linux, does not let anyone
// replace.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "config/history/history_store.h"
#include "config/history/history_test_support.h"
#include "row_name.h"
#include "support/environment_guard.h"
#include "support/temporary_folder.h"

namespace tarvo::history {
namespace {

namespace fs = std::filesystem;
using test::HistoryStoreTest;
using test::kEncoder;

// Checks two things about the history store on Windows. A table of rows sets LOCALAPPDATA, asks
// for the default root and compares it with the expected path, or with nothing when the variable
// is unset or relative. The other test writes a last-seen time, holds that file open through a raw
// handle and writes again: the second write has to report an error, keep the first time and leave
// no extra file.
struct RootRow {
  std::string name;
  std::optional<std::string> localappdata;
  std::optional<std::string> expected;
};

// GoogleTest finds this overload by the row's namespace and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const RootRow& row, std::ostream* out) {
  *out << row.name;
}

class DefaultRootTest : public ::testing::TestWithParam<RootRow> {};

TEST_P(DefaultRootTest, IsInTheUsersLocalDataFolder) {
  const RootRow& row = GetParam();
  test_support::EnvironmentGuard environment;
  environment.Set("LOCALAPPDATA", row.localappdata);
  const auto root = HistoryStore::DefaultRoot();
  // The type is spelled out because a string and nullopt have no common type for the conditional.
  EXPECT_EQ(root ? std::optional<std::string>(root->string()) : std::nullopt, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DefaultRootTest,
                         ::testing::Values(RootRow{"local_app_data", "C:\\Users\\a\\AppData\\Local",
                                                   "C:\\Users\\a\\AppData\\Local\\tarvo-tools\\history"},
                                           RootRow{"unset", std::nullopt, std::nullopt},
                                           RootRow{"relative", "AppData", std::nullopt}),
                         test_support::RowName());

// An editor or a virus scanner holding the last-seen file open, sharing
// only reading.
TEST_F(HistoryStoreTest, ALastSeenFileHeldOpenIsAnsweredAndLeavesNoTemporary) {
  // A whole second, so the exact comparison with LastSeen below does not depend on fractions
  // surviving storage.
  const auto first = std::chrono::system_clock::from_time_t(1'797'343'331);
  ASSERT_EQ(store_.NoteContact(kEncoder, first).Message(), "");
  const fs::path last_seen = EncoderFolder() / "last-seen";
  // Without FILE_SHARE_WRITE and FILE_SHARE_DELETE, Windows refuses others writing, replacing or
  // deleting the file until the handle is closed. OPEN_EXISTING also fails if the first contact
  // wrote no file.
  HANDLE held = ::CreateFileW(last_seen.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Only the answer is taken while the handle is open; the checks follow after it is closed, so
  // LastSeen reads a file nobody holds.
  const std::string answer = store_.NoteContact(kEncoder, first + std::chrono::hours(1)).Message();
  ::CloseHandle(held);
  EXPECT_EQ(answer, "Verlauf nicht gespeichert: " + last_seen.string() + ": Permission denied");
  EXPECT_EQ(store_.LastSeen(kEncoder), first);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(EncoderFolder())) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives entries in no specified order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".folder-lock", "last-seen"}))
      << "no temporary file left behind";
}

}  // namespace
}  // namespace tarvo::history
