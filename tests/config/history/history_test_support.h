// The fixtures the history's test files share: a fixture is one class for
// every file its cases stand in, so it lives here rather than in each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/history/history_store.h"
#include "support/temporary_folder.h"

namespace tarvo::history::test {

inline const database::EncoderRef kEncoder{"Hochberg", "Enc1"};

// A record image of the record's size, every byte `fill`.
inline std::vector<std::uint8_t> Image(RecordId record, std::uint8_t fill) {
  return std::vector<std::uint8_t>(RecordSize(record), fill);
}

// What the folder lock adds to a folder it locks: nothing on Linux, where
// the folder itself is locked; on Windows, which locks files only, a file of
// its own that stays for the next holder.
#ifdef _WIN32
inline const std::vector<std::string> kFolderLockFiles{".folder-lock"};
#else
inline const std::vector<std::string> kFolderLockFiles{};
#endif

// A history root of its own in a temporary folder named `prefix`.
class HistoryFolderTest : public ::testing::Test {
 protected:
  explicit HistoryFolderTest(const char* prefix) : folder_(prefix), store_(folder_.path() / "history") {}
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  std::filesystem::path Root() const { return folder_.path() / "history"; }
  std::filesystem::path EncoderFolder() const { return Root() / kEncoder.location / kEncoder.encoder; }

  test_support::TemporaryFolder folder_;
  HistoryStore store_;
};

class HistoryStoreTest : public HistoryFolderTest {
 protected:
  HistoryStoreTest() : HistoryFolderTest("history-test") {}
};

class HistoryFaultsTest : public HistoryFolderTest {
 protected:
  HistoryFaultsTest() : HistoryFolderTest("history-faults") {}
};

}  // namespace tarvo::history::test
