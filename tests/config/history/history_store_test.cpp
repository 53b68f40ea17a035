// The history store on a folder of its own: what is kept, under which name,
// what is left out, and that every failure is answered, never thrown.
#include "config/history/history_store.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/history/history_test_support.h"
#include "row_name.h"
#include "support/temporary_folder.h"

namespace tarvo::history {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using std::chrono::milliseconds;
using test::HistoryStoreTest;
using test::Image;
using test::kEncoder;
using test_support::ReadFile;
using test_support::WriteFile;

// 2026-12-15 14:02:11.123 UTC.
const Clock::time_point kStart = Clock::from_time_t(1'797'343'331) + milliseconds(123);

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Ids(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> ids;
  for (const HistoryEntry& entry : entries) {
    ids.push_back(entry.id);
  }
  return ids;
}

// ---------------------------------------------------------------------------
// Keeping, listing, finding and loading.

struct KeptRow {
  Direction direction;
  RecordId record;
  std::uint8_t fill;
  std::string name;  // the entry's file name
};

TEST_F(HistoryStoreTest, EveryKeptRecordComesBackWhole) {
  // One millisecond apart, every record kind in both directions.
  const std::vector<KeptRow> rows = {
      {Direction::kRead, RecordId{0}, 0x11, "20261215T140211.123Z-read-device.dat"},
      {Direction::kSent, RecordId{3}, 0x22, "20261215T140211.124Z-sent-preset-3.dat"},
      {Direction::kRead, RecordId{1}, 0x33, "20261215T140211.125Z-read-preset-1.dat"},
      {Direction::kSent, RecordId{0}, 0x44, "20261215T140211.126Z-sent-device.dat"},
      {Direction::kRead, RecordId{8}, 0x55, "20261215T140211.127Z-read-preset-8.dat"},
  };
  for (size_t index = 0; index < rows.size(); ++index) {
    const KeptRow& row = rows[index];
    EXPECT_EQ(store_
                  .Keep(kEncoder, row.direction, row.record, Image(row.record, row.fill),
                        kStart + milliseconds(index))
                  .Message(),
              "")
        << row.name;
  }

  const std::vector<HistoryEntry> entries = store_.List(kEncoder);
  ASSERT_EQ(entries.size(), rows.size());
  for (size_t index = 0; index < rows.size(); ++index) {
    const KeptRow& row = rows[rows.size() - 1 - index];  // newest first
    const HistoryEntry& entry = entries[index];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(entry.file, EncoderFolder() / row.name);
    EXPECT_EQ(entry.id + ".dat", row.name);
    EXPECT_EQ(entry.direction, row.direction);
    EXPECT_EQ(entry.record, row.record);
    EXPECT_EQ(entry.time, kStart + milliseconds(rows.size() - 1 - index));
    EXPECT_EQ(ReadFile(entry.file), Text(Image(row.record, row.fill))) << "the file is the record, no more";
    EXPECT_EQ(store_.Load(entry), Image(row.record, row.fill));
    const auto found = store_.Find(kEncoder, entry.id);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->file, entry.file);
    EXPECT_EQ(found->time, entry.time);
  }
  EXPECT_EQ(store_.LastSeen(kEncoder), kStart + milliseconds(rows.size() - 1));
  EXPECT_EQ(ReadFile(EncoderFolder() / "last-seen"), "2026-12-15T14:02:11.127Z\n");
  EXPECT_FALSE(store_.Find(kEncoder, "20261215T140211.128Z-read-device").has_value());
  EXPECT_TRUE(store_.List({"Hochberg", "Enc2"}).empty()) << "each encoder has its own history";
  EXPECT_FALSE(store_.LastSeen({"Hochberg", "Enc2"}).has_value());
}

TEST_F(HistoryStoreTest, AKeptEntryLeavesNoTemporaryFileBehind) {
  ASSERT_EQ(store_.Keep(kEncoder, Direction::kSent, RecordId{2}, Image(RecordId{2}, 1), kStart).Message(),
            "");
  const std::vector<std::string> names = [this] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(EncoderFolder())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  std::vector<std::string> expected = test::kFolderLockFiles;
  expected.insert(expected.end(), {"20261215T140211.123Z-sent-preset-2.dat", "last-seen"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << "no temporary file left behind";
}

TEST_F(HistoryStoreTest, NoteContactKeepsOnlyTheTime) {
  EXPECT_EQ(store_.NoteContact(kEncoder, kStart).Message(), "");
  EXPECT_EQ(store_.LastSeen(kEncoder), kStart);
  EXPECT_TRUE(store_.List(kEncoder).empty());
  EXPECT_EQ(store_.NoteContact(kEncoder, kStart + std::chrono::hours(30)).Message(), "");
  EXPECT_EQ(store_.LastSeen(kEncoder), kStart + std::chrono::hours(30));
}

TEST_F(HistoryStoreTest, TheOldestGoBeyondAHundred) {
  constexpr size_t kKept = 105;
  std::vector<std::string> kept_ids;
  for (size_t index = 0; index < kKept; ++index) {
    const auto when = kStart + std::chrono::seconds(index);
    ASSERT_EQ(
        store_.Keep(kEncoder, Direction::kSent, RecordId{1}, Image(RecordId{1}, std::uint8_t(index)), when)
            .Message(),
        "");
    kept_ids.push_back(store_.List(kEncoder).front().id);
  }
  const std::vector<HistoryEntry> entries = store_.List(kEncoder);
  ASSERT_EQ(entries.size(), kMostEntriesPerEncoder);
  // The newest hundred, newest first: the five oldest are gone.
  std::vector<std::string> expected(kept_ids.rbegin(), kept_ids.rbegin() + kMostEntriesPerEncoder);
  EXPECT_EQ(Ids(entries), expected);
  for (size_t index = 0; index < kKept - kMostEntriesPerEncoder; ++index) {
    EXPECT_FALSE(fs::exists(EncoderFolder() / (kept_ids[index] + ".dat"))) << kept_ids[index];
  }
  EXPECT_EQ(store_.Load(entries.back()), Image(RecordId{1}, std::uint8_t(kKept - kMostEntriesPerEncoder)));
}

TEST_F(HistoryStoreTest, EntriesOfOneMillisecondAreAllKeptInOrder) {
  const std::vector<std::pair<RecordId, std::uint8_t>> kept = {
      {RecordId{4}, 1}, {RecordId{4}, 2}, {RecordId{0}, 3}, {RecordId{4}, 4}};
  for (const auto& [record, fill] : kept) {
    ASSERT_EQ(store_.Keep(kEncoder, Direction::kSent, record, Image(record, fill), kStart).Message(), "");
  }
  const std::vector<HistoryEntry> entries = store_.List(kEncoder);
  EXPECT_EQ(Ids(entries), (std::vector<std::string>{
                              "20261215T140211.123Z_03-sent-preset-4",
                              "20261215T140211.123Z_02-sent-device",
                              "20261215T140211.123Z_01-sent-preset-4",
                              "20261215T140211.123Z-sent-preset-4",
                          }));
  ASSERT_EQ(entries.size(), kept.size());
  for (size_t index = 0; index < kept.size(); ++index) {
    const auto& [record, fill] = kept[kept.size() - 1 - index];
    EXPECT_EQ(store_.Load(entries[index]), Image(record, fill)) << entries[index].id;
    EXPECT_EQ(entries[index].time, kStart);
  }
  // A later millisecond sorts after all of them.
  ASSERT_EQ(
      store_.Keep(kEncoder, Direction::kRead, RecordId{2}, Image(RecordId{2}, 5), kStart + milliseconds(1))
          .Message(),
      "");
  EXPECT_EQ(store_.List(kEncoder).front().id, "20261215T140211.124Z-read-preset-2");
}

// ---------------------------------------------------------------------------
// Reads that change nothing add nothing.

struct Step {
  Direction direction;
  RecordId record;
  std::uint8_t fill;
};

struct RepeatRow {
  std::string name;
  std::vector<Step> steps;  // one millisecond apart
  size_t entries;
};

void PrintTo(const RepeatRow& row, std::ostream* out) {
  *out << row.name;
}

class RepeatTest : public HistoryStoreTest, public ::testing::WithParamInterface<RepeatRow> {};

TEST_P(RepeatTest, OnlyAReadEqualToTheNewestCopyIsLeftOut) {
  const RepeatRow& row = GetParam();
  for (size_t index = 0; index < row.steps.size(); ++index) {
    const Step& step = row.steps[index];
    ASSERT_EQ(store_
                  .Keep(kEncoder, step.direction, step.record, Image(step.record, step.fill),
                        kStart + milliseconds(index))
                  .Message(),
              "");
  }
  EXPECT_EQ(store_.List(kEncoder).size(), row.entries);
  EXPECT_EQ(store_.LastSeen(kEncoder), kStart + milliseconds(row.steps.size() - 1))
      << "every contact counts, kept or not";
}

constexpr Direction kRead = Direction::kRead;
constexpr Direction kSent = Direction::kSent;

INSTANTIATE_TEST_SUITE_P(
    Rows, RepeatTest,
    ::testing::Values(
        RepeatRow{"same read twice", {{kRead, RecordId{0}, 7}, {kRead, RecordId{0}, 7}}, 1},
        RepeatRow{"read of what was sent", {{kSent, RecordId{3}, 7}, {kRead, RecordId{3}, 7}}, 1},
        RepeatRow{"same send twice", {{kSent, RecordId{3}, 7}, {kSent, RecordId{3}, 7}}, 2},
        RepeatRow{"send of what was read", {{kRead, RecordId{3}, 7}, {kSent, RecordId{3}, 7}}, 2},
        RepeatRow{"changed read", {{kRead, RecordId{3}, 7}, {kRead, RecordId{3}, 8}}, 2},
        RepeatRow{"read back to an older copy",
                  {{kRead, RecordId{3}, 7}, {kRead, RecordId{3}, 8}, {kRead, RecordId{3}, 7}},
                  3},
        RepeatRow{"newest of another record between",
                  {{kRead, RecordId{3}, 7}, {kRead, RecordId{4}, 8}, {kRead, RecordId{3}, 7}},
                  2},
        RepeatRow{"same bytes, other record", {{kRead, RecordId{3}, 7}, {kRead, RecordId{4}, 7}}, 2}),
    test_support::RowName());

// ---------------------------------------------------------------------------
// Failures: answered, never thrown.

TEST_F(HistoryStoreTest, AFileInPlaceOfTheRootIsAnsweredWithTheReason) {
  WriteFile(Root(), "not a folder");
  const std::string expected = "Verlauf nicht gespeichert: " + Root().string() + ": Not a directory";
  EXPECT_EQ(store_.Keep(kEncoder, Direction::kRead, RecordId{0}, Image(RecordId{0}, 1)).Message(), expected);
  EXPECT_EQ(store_.NoteContact(kEncoder).Message(), expected);
  EXPECT_TRUE(store_.List(kEncoder).empty());
}

TEST_F(HistoryStoreTest, ARecordOfTheWrongSizeIsRefused) {
  const std::string kept = store_
                               .Keep(kEncoder, Direction::kSent, RecordId{2},
                                     std::vector<std::uint8_t>(RecordSize(RecordId{0}), 1))
                               .Message();
  EXPECT_TRUE(kept.starts_with("Verlauf nicht gespeichert: ")) << kept;
  EXPECT_NE(store_.Keep(kEncoder, Direction::kSent, RecordId{9}, Image(RecordId{9}, 1)).Message(), "")
      << "no preset 9";
  EXPECT_FALSE(fs::exists(Root()));
}

struct NameRow {
  std::string name;
  database::EncoderRef encoder;
  std::string refused;  // the name the answer quotes
};

void PrintTo(const NameRow& row, std::ostream* out) {
  *out << row.name;
}

class RefusedNameTest : public HistoryStoreTest, public ::testing::WithParamInterface<NameRow> {};

TEST_P(RefusedNameTest, NamesThatLeaveTheirFolderAreRefused) {
  const NameRow& row = GetParam();
  const std::string expected =
      "Verlauf nicht gespeichert: '" + row.refused + "' ist kein zulässiger Ordnername";
  EXPECT_EQ(store_.Keep(row.encoder, Direction::kSent, RecordId{1}, Image(RecordId{1}, 1)).Message(),
            expected);
  EXPECT_EQ(store_.NoteContact(row.encoder).Message(), expected);
  EXPECT_TRUE(store_.List(row.encoder).empty());
  EXPECT_FALSE(store_.LastSeen(row.encoder).has_value());
  EXPECT_TRUE(fs::is_empty(folder_.path())) << "nothing made, inside the root or outside";
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedNameTest,
                         ::testing::Values(NameRow{"parent location", {"..", "Enc1"}, ".."},
                                           NameRow{"parent encoder", {"Hochberg", ".."}, ".."},
                                           NameRow{"this folder", {".", "Enc1"}, "."},
                                           NameRow{"slash in encoder", {"Hochberg", "../../x"}, "../../x"},
                                           NameRow{"absolute location", {"/tmp", "Enc1"}, "/tmp"},
                                           NameRow{"empty location", {"", "Enc1"}, ""},
                                           NameRow{"nul in encoder",
                                                   {"Hochberg", std::string("E\0x", 3)},
                                                   std::string("E\0x", 3)}),
                         test_support::RowName());

TEST_F(HistoryStoreTest, FindTakesOnlyEntryNames) {
  ASSERT_EQ(store_.Keep(kEncoder, Direction::kSent, RecordId{1}, Image(RecordId{1}, 1), kStart).Message(),
            "");
  WriteFile(EncoderFolder().parent_path() / "20261215T140211.123Z-sent-preset-1.dat",
            Text(Image(RecordId{1}, 2)));
  for (const char* id :
       {"../20261215T140211.123Z-sent-preset-1", "last-seen", "20261215T140211.123Z-sent-preset-1.dat", ""}) {
    EXPECT_FALSE(store_.Find(kEncoder, id).has_value()) << id;
  }
  EXPECT_TRUE(store_.Find(kEncoder, "20261215T140211.123Z-sent-preset-1").has_value());
}

// ---------------------------------------------------------------------------
// Whatever else lies in the folder is no entry.

struct JunkRow {
  std::string name;
  std::string file;
  size_t size;
};

void PrintTo(const JunkRow& row, std::ostream* out) {
  *out << row.name;
}

class JunkTest : public HistoryStoreTest, public ::testing::WithParamInterface<JunkRow> {};

TEST_P(JunkTest, IsNoEntry) {
  const JunkRow& row = GetParam();
  ASSERT_EQ(store_.Keep(kEncoder, Direction::kSent, RecordId{1}, Image(RecordId{1}, 1), kStart).Message(),
            "");
  WriteFile(EncoderFolder() / row.file, std::string(row.size, 'x'));
  const std::vector<HistoryEntry> entries = store_.List(kEncoder);
  EXPECT_EQ(Ids(entries), std::vector<std::string>{"20261215T140211.123Z-sent-preset-1"});
  const std::string id = row.file.ends_with(".dat") ? row.file.substr(0, row.file.size() - 4) : row.file;
  EXPECT_FALSE(store_.Find(kEncoder, id).has_value());
  // Junk never counts as the newest copy either.
  ASSERT_EQ(
      store_.Keep(kEncoder, Direction::kRead, RecordId{1}, Image(RecordId{1}, 1), kStart + milliseconds(1))
          .Message(),
      "");
  EXPECT_EQ(store_.List(kEncoder).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JunkTest,
    ::testing::Values(JunkRow{"notes", "notes.txt", 200},
                      JunkRow{"preset of device size", "20261215T140212.000Z-read-preset-1.dat", 296},
                      JunkRow{"device of preset size", "20261215T140212.000Z-read-device.dat", 200},
                      JunkRow{"empty entry", "20261215T140212.000Z-sent-preset-1.dat", 0},
                      JunkRow{"month thirteen", "20261315T140212.000Z-read-preset-1.dat", 200},
                      JunkRow{"thirty first of february", "20260231T140212.000Z-read-preset-1.dat", 200},
                      JunkRow{"no milliseconds", "20261215T140212Z-read-preset-1.dat", 200},
                      JunkRow{"preset nine", "20261215T140212.000Z-read-preset-9.dat", 200},
                      JunkRow{"preset zero", "20261215T140212.000Z-read-preset-0.dat", 200},
                      JunkRow{"other direction", "20261215T140212.000Z-kept-preset-1.dat", 200},
                      JunkRow{"counter zero", "20261215T140212.000Z_00-read-preset-1.dat", 200},
                      JunkRow{"counter of one digit", "20261215T140212.000Z_1-read-preset-1.dat", 200},
                      JunkRow{"no extension", "20261215T140212.000Z-read-preset-1", 200},
                      JunkRow{"something after", "20261215T140212.000Z-read-preset-1.dat.bak", 200},
                      JunkRow{"temporary leftover", ".tmp-123-0", 200}),
    test_support::RowName());

TEST_F(HistoryStoreTest, AFolderNamedLikeAnEntryIsNoEntry) {
  fs::create_directories(EncoderFolder() / "20261215T140212.000Z-read-preset-1.dat");
  EXPECT_TRUE(store_.List(kEncoder).empty());
  EXPECT_EQ(store_.Keep(kEncoder, Direction::kRead, RecordId{1}, Image(RecordId{1}, 1), kStart).Message(),
            "");
  EXPECT_EQ(store_.List(kEncoder).size(), 1u);
}

// ---------------------------------------------------------------------------
// The words of a listing.

TEST(HistoryWords, ForListings) {
  EXPECT_EQ(DirectionText(Direction::kRead) + " " + RecordText(RecordId{0}), "gelesen Gerät");
  EXPECT_EQ(DirectionText(Direction::kSent) + " " + RecordText(RecordId{3}), "gesendet Preset 3");
  EXPECT_EQ(UtcTimeText(kStart), "2026-12-15T14:02:11.123Z");
  EXPECT_EQ(UtcTimeText(Clock::from_time_t(0) + std::chrono::microseconds(999)), "1970-01-01T00:00:00.000Z")
      << "cut to the millisecond, not rounded";
}

// The last-seen file may have been edited by hand or cut short by a full
// disk: only the exact text UtcTimeText writes is a time.
struct LastSeenRow {
  const char* name;
  std::string text;
  std::optional<std::string> time;  // as UtcTimeText writes it again
};

class LastSeenTest : public ::testing::TestWithParam<LastSeenRow> {};

TEST_P(LastSeenTest, ReadsOnlyTheWrittenSpelling) {
  const auto when = ParseLastSeen(GetParam().text);
  EXPECT_EQ(when.has_value(), GetParam().time.has_value());
  if (when && GetParam().time) {
    EXPECT_EQ(UtcTimeText(*when), *GetParam().time);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LastSeenTest,
    ::testing::Values(LastSeenRow{"as written", "2026-12-15T14:02:11.123Z\n", "2026-12-15T14:02:11.123Z"},
                      LastSeenRow{"windows line end", "2026-12-15T14:02:11.123Z\r\n",
                                  "2026-12-15T14:02:11.123Z"},
                      LastSeenRow{"no line end", "2026-12-15T14:02:11.123Z", "2026-12-15T14:02:11.123Z"},
                      LastSeenRow{"before 1970", "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
                      LastSeenRow{"leap day", "2028-02-29T00:00:00.000Z", "2028-02-29T00:00:00.000Z"},
                      LastSeenRow{"leap day of no leap year", "2026-02-29T00:00:00.000Z", std::nullopt},
                      LastSeenRow{"hour 24", "2026-12-15T24:00:00.000Z", std::nullopt},
                      LastSeenRow{"leap second", "2026-12-31T23:59:60.000Z", std::nullopt},
                      LastSeenRow{"unpadded minute", "2026-12-15T14:2:11.123Z", std::nullopt},
                      LastSeenRow{"blank in place of a digit", "2026-12-15T14:02:1 .123Z", std::nullopt},
                      LastSeenRow{"no Z", "2026-12-15T14:02:11.123", std::nullopt},
                      LastSeenRow{"compact spelling", "20261215T140211.123Z", std::nullopt},
                      LastSeenRow{"something after", "2026-12-15T14:02:11.123Z x", std::nullopt},
                      LastSeenRow{"cut short", "2026-12-15T14:0", std::nullopt},
                      LastSeenRow{"empty", "", std::nullopt}),
    test_support::RowName());

}  // namespace
}  // namespace tarvo::history
