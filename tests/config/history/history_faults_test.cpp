// The history store when things go wrong around it: many writers at once,
// writers killed half-way, a folder it may not read, a symbolic link where
// a folder of its own belongs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/leftovers.h"
#include "config/history/history_store.h"
#include "row_name.h"
#include "support/temporary_folder.h"
#include "support/unprivileged.h"

namespace tarvo::history {
namespace {

namespace fs = std::filesystem;
using test_support::TemporaryFolder;
using test_support::WriteFile;

const database::EncoderRef kEncoder{"Hochberg", "Enc1"};

std::vector<std::uint8_t> Image(RecordId record, std::uint8_t fill) {
  return std::vector<std::uint8_t>(RecordSize(record), fill);
}

// The id of a process that has ended (and been reaped).
long EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

class HistoryFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  fs::path Root() const { return folder_.path() / "history"; }
  fs::path EncoderFolder() const { return Root() / kEncoder.location / kEncoder.encoder; }

  TemporaryFolder folder_{"history-faults"};
  HistoryStore store_{folder_.path() / "history"};
};

TEST_F(HistoryFaultsTest, TwentyIdenticalReadsAtOnceKeepOneEntry) {
  constexpr int kReaders = 20;
  std::latch start(kReaders);
  std::vector<std::string> answers(kReaders);
  std::vector<std::thread> readers;
  for (int index = 0; index < kReaders; ++index) {
    readers.emplace_back([&, index] {
      start.arrive_and_wait();
      answers[static_cast<size_t>(index)] =
          store_.Keep(kEncoder, Direction::kRead, RecordId{1}, Image(RecordId{1}, 0x42)).Message();
    });
  }
  for (auto& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(std::count(answers.begin(), answers.end(), ""), kReaders);
  EXPECT_EQ(store_.List(kEncoder).size(), 1U);
}

struct LeftoverRow {
  std::string name;
  std::string file;  // {dead} and {live} stand for a process id
  bool removed;
};
void PrintTo(const LeftoverRow& row, std::ostream* out) {
  *out << row.name;
}

class LeftoverTest : public HistoryFaultsTest, public ::testing::WithParamInterface<LeftoverRow> {};

TEST_P(LeftoverTest, TheNextWriterCleansOnlyWhatDeadWritersLeft) {
  const LeftoverRow& row = GetParam();
  ASSERT_EQ(store_.NoteContact(kEncoder).Message(), "");
  std::string file = row.file;
  if (const size_t at = file.find("{dead}"); at != std::string::npos) {
    file.replace(at, 6, std::to_string(EndedProcess()));
  }
  if (const size_t at = file.find("{live}"); at != std::string::npos) {
    file.replace(at, 6, std::to_string(::getppid()));
  }
  WriteFile(EncoderFolder() / file, "half");
  ASSERT_TRUE(fs::exists(EncoderFolder() / file));
  EXPECT_EQ(store_.Keep(kEncoder, Direction::kRead, RecordId{0}, Image(RecordId{0}, 3)).Message(), "");
  EXPECT_EQ(fs::exists(EncoderFolder() / file), !row.removed) << file;
  EXPECT_EQ(store_.List(kEncoder).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeftoverTest,
    ::testing::Values(LeftoverRow{"an entry's temporary of a killed writer", ".tmp-{dead}-0", true},
                      LeftoverRow{"a saved file's temporary of a killed writer", ".last-seen.tmp-{dead}-3",
                                  true},
                      LeftoverRow{"a temporary of a writer still running", ".tmp-{live}-0", false},
                      LeftoverRow{"the shape without the leading dot", "tmp-{dead}-0", false},
                      LeftoverRow{"no counter after the process", ".tmp-{dead}", false},
                      LeftoverRow{"a file of someone else", "notes.txt", false}),
    test_support::RowName());

TEST_F(HistoryFaultsTest, AFolderThatCannotBeReadIsSaidAndNotTakenForEmpty) {
  ASSERT_EQ(store_.NoteContact(kEncoder).Message(), "");
  for (const fs::path& path : {folder_.path(), Root(), Root() / kEncoder.location, EncoderFolder()}) {
    ASSERT_EQ(::chown(path.c_str(), test_support::UnprivilegedUser(), test_support::UnprivilegedGroup()), 0);
  }
  // Searchable and writable, but not listable.
  ASSERT_EQ(::chmod(EncoderFolder().c_str(), 0300), 0);
  const HistoryStore store(Root());
  const fs::path folder = EncoderFolder();
  const auto result = test_support::RunUnprivileged([&store, &folder]() -> std::string {
    std::string wrong;
    std::string failure;
    store.List(kEncoder, &failure);
    const std::string expected = "Verlauf nicht lesbar: " + folder.string() + ": Permission denied";
    if (failure != expected) {
      wrong += "listed with '" + failure + "', not '" + expected + "'\n";
    }
    // Without a listing the newest copy cannot be compared: nothing is kept
    // blindly.
    const std::string kept =
        store.Keep(kEncoder, Direction::kRead, RecordId{1}, Image(RecordId{1}, 1)).Message();
    if (kept != "Verlauf nicht gespeichert: " + folder.string() + ": Permission denied") {
      wrong += "kept with '" + kept + "'\n";
    }
    return wrong;
  });
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "");
}

TEST_F(HistoryFaultsTest, ALinkedFolderInsideTheRootIsNotWrittenThrough) {
  const fs::path elsewhere = folder_.path() / "elsewhere";
  fs::create_directories(elsewhere / kEncoder.encoder);
  fs::create_directories(Root());
  fs::create_directory_symlink(elsewhere, Root() / kEncoder.location);
  const std::string expected =
      "Verlauf nicht gespeichert: " + (Root() / kEncoder.location).string() + " ist ein symbolischer Link";
  EXPECT_EQ(store_.Keep(kEncoder, Direction::kSent, RecordId{1}, Image(RecordId{1}, 1)),
            Outcome(Fault::kCannotStore, expected));
  EXPECT_EQ(store_.NoteContact(kEncoder), Outcome(Fault::kCannotStore, expected));
  EXPECT_TRUE(fs::is_empty(elsewhere / kEncoder.encoder));
}

}  // namespace
}  // namespace tarvo::history
