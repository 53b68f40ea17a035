// The history store when things go wrong around it: many writers at once,
// writers killed half-way.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/leftovers.h"
#include "config/history/history_store.h"
#include "config/history/history_test_support.h"
#include "row_name.h"
#include "support/processes.h"
#include "support/temporary_folder.h"

namespace tarvo::history {
namespace {

namespace fs = std::filesystem;
using test::HistoryFaultsTest;
using test::Image;
using test::kEncoder;
using test_support::WriteFile;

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
  const test_support::OtherLiveProcess live;
  ASSERT_NE(live.id(), 0);
  std::string file = row.file;
  if (const size_t at = file.find("{dead}"); at != std::string::npos) {
    const long dead = test_support::EndedProcessId();
    ASSERT_NE(dead, 0);
    file.replace(at, 6, std::to_string(dead));
  }
  if (const size_t at = file.find("{live}"); at != std::string::npos) {
    file.replace(at, 6, std::to_string(live.id()));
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

}  // namespace
}  // namespace tarvo::history
