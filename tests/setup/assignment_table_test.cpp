#include "setup/assignment_table.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"
#include "setup/assignment_table_test_support.h"
#include "support/file_identity.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;
using test::AssignmentFileOnDiskTest;
using test::DistinctTable;
using test::ReadBytes;
using test::WriteBytes;

std::vector<uint8_t> LittleEndian(const std::vector<int32_t>& values) {
  std::vector<uint8_t> bytes;
  for (const int32_t value : values) {
    const auto raw = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<uint8_t>(raw >> (8 * i)));
    }
  }
  return bytes;
}

struct ListRow {
  const char* name;
  int group;
  std::vector<std::pair<int, std::string_view>> codes_and_texts;
};

class FunctionListTest : public ::testing::TestWithParam<ListRow> {};

TEST_P(FunctionListTest, CodesAndTextsByIndex) {
  const auto list = FunctionList(GetParam().group);
  ASSERT_EQ(list.size(), GetParam().codes_and_texts.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].code, GetParam().codes_and_texts[i].first) << "index " << i;
    EXPECT_EQ(list[i].text, GetParam().codes_and_texts[i].second) << "index " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, FunctionListTest,
                         ::testing::Values(ListRow{"leds",
                                                   GROUP_LED,
                                                   {{0, "Manuell"},
                                                    {1, "Preset"},
                                                    {2, "Peak Limiter"},
                                                    {3, "Mod Limiter"},
                                                    {5, "Input"},
                                                    {7, "UECP"},
                                                    {8, "Pilot"},
                                                    {9, "Remote"}}},
                                           ListRow{"relays",
                                                   GROUP_RELAIS,
                                                   {{0, "Manuell"},
                                                    {1, "Preset"},
                                                    {2, "Peak Limiter"},
                                                    {3, "Mod Limiter"},
                                                    {5, "Input"},
                                                    {7, "UECP"},
                                                    {8, "Pilot"},
                                                    {11, "Operation Mode"},
                                                    {12, "Mod Monitor"},
                                                    {13, "AES/EBU Fr.Loss"}}},
                                           ListRow{"inputs",
                                                   GROUP_INPUT,
                                                   {{0, "Manuell"},
                                                    {1, "Preset"},
                                                    {2, "Peak Limiter"},
                                                    {3, "Mod Limiter"},
                                                    {5, "Input"},
                                                    {8, "Pilot"},
                                                    {11, "Operation Mode"}}},
                                           ListRow{"unknown group taken as leds",
                                                   7,
                                                   {{0, "Manuell"},
                                                    {1, "Preset"},
                                                    {2, "Peak Limiter"},
                                                    {3, "Mod Limiter"},
                                                    {5, "Input"},
                                                    {7, "UECP"},
                                                    {8, "Pilot"},
                                                    {9, "Remote"}}}),
                         test_support::RowName());

TEST(FunctionRangeTest, SameRangeInEveryGroupThatOffersTheFunction) {
  const std::vector<std::array<int, 3>> ranges = {{0, 0, 0},  {1, 1, 8},  {2, 0, 1}, {3, 0, 1},
                                                  {5, 0, 3},  {7, 0, 4},  {8, 0, 2}, {9, 0, 1},
                                                  {11, 0, 3}, {12, 0, 7}, {13, 0, 1}};
  for (int group = 0; group < kGroupCount; ++group) {
    for (const Function& function : FunctionList(group)) {
      bool found = false;
      for (const auto& [code, low, high] : ranges) {
        if (code == function.code) {
          found = true;
          EXPECT_EQ(function.low, low) << function.text;
          EXPECT_EQ(function.high, high) << function.text;
        }
      }
      EXPECT_TRUE(found) << function.text;
    }
  }
}

TEST(FunctionRangeTest, IndexSixMeansAnotherFunctionPerGroup) {
  EXPECT_EQ(FunctionAt(GROUP_INPUT, 6)->code, 11);  // Operation Mode
  EXPECT_EQ(FunctionAt(GROUP_RELAIS, 6)->code, 8);  // Pilot
  EXPECT_EQ(FunctionAt(GROUP_LED, 6)->code, 8);     // Pilot
  EXPECT_FALSE(FunctionAt(GROUP_INPUT, 7).has_value());
  EXPECT_FALSE(FunctionAt(GROUP_LED, 8).has_value());
  EXPECT_FALSE(FunctionAt(GROUP_RELAIS, -1).has_value());
}

struct ShownRow {
  const char* name;
  int group;
  int index;
  int parameter;
  int shown;
};

class ShownParameterTest : public ::testing::TestWithParam<ShownRow> {};

TEST_P(ShownParameterTest, OutsideTheRangeShowsTheLowerEnd) {
  const ShownRow& row = GetParam();
  EXPECT_EQ(ShownParameter(row.group, row.index, row.parameter), row.shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShownParameterTest,
                         ::testing::Values(ShownRow{"peak limiter 5 shows 0", GROUP_LED, 2, 5, 0},
                                           ShownRow{"peak limiter 1 stays", GROUP_LED, 2, 1, 1},
                                           ShownRow{"preset 0 shows 1", GROUP_RELAIS, 1, 0, 1},
                                           ShownRow{"preset 8 stays", GROUP_RELAIS, 1, 8, 8},
                                           ShownRow{"preset 9 shows 1", GROUP_INPUT, 1, 9, 1},
                                           ShownRow{"mod monitor 7 stays", GROUP_RELAIS, 8, 7, 7},
                                           ShownRow{"negative shows lower end", GROUP_INPUT, 6, -3, 0},
                                           ShownRow{"no function keeps the value", GROUP_INPUT, -1, 42, 42}),
                         test_support::RowName());

TEST(SlotUseTest, EditableAndSentSlots) {
  std::string editable;
  for (int group = 0; group < kGroupCount; ++group) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      editable += IsEditableSlot(group, slot) ? 'e' : '-';
    }
    editable += '|';
  }
  EXPECT_EQ(editable, "-eeeeeee----|eeeeeeeeee--|eeeeeeeeeeee|");
  EXPECT_EQ(SentSlotCount(GROUP_LED), 8);
  EXPECT_EQ(SentSlotCount(GROUP_RELAIS), 10);
  EXPECT_EQ(SentSlotCount(GROUP_INPUT), 12);
}

TEST(AssignmentTableTest, StartingValues) {
  const AssignmentTable table;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_EQ(table.GetSlot(GROUP_LED, slot), (Slot{0, 0}));
    EXPECT_EQ(table.GetSlot(GROUP_RELAIS, slot), (Slot{1, 1}));
    EXPECT_EQ(table.GetSlot(GROUP_INPUT, slot), (Slot{2, 2}));
  }
}

TEST(AssignmentTableTest, GetSlotOutsideTheTable) {
  const AssignmentTable table = DistinctTable();
  EXPECT_EQ(table.GetSlot(GROUP_RELAIS, 12), (Slot{-1, -1}));
  EXPECT_EQ(table.GetSlot(GROUP_RELAIS, -1), (Slot{-1, -1}));
  EXPECT_EQ(table.GetSlot(5, 3), table.GetSlot(GROUP_LED, 3));
  EXPECT_EQ(table.GetSlot(-1, 3), table.GetSlot(GROUP_LED, 3));
}

TEST(AssignmentFileTest, ImageLayoutIsIndexesThenParametersLittleEndian) {
  AssignmentTable table;
  table.SetSlot(GROUP_LED, 0, Slot{7, 1});
  table.SetSlot(GROUP_INPUT, 11, Slot{-1, 0x01020304});
  const auto image = table.ToFileImage();
  ASSERT_EQ(image.size(), 288u);
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 4), (std::vector<uint8_t>{7, 0, 0, 0}));
  // Relay slot 1 (index 1) at offset 48, input slot 12 at offset 140.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 48, image.begin() + 52), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 140, image.begin() + 144),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 144, image.begin() + 148),
            (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 284, image.end()), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST_F(AssignmentFileOnDiskTest, SaveAndLoadKeepAllSeventyTwoValues) {
  const AssignmentTable saved = DistinctTable();
  const std::string path = dir_.File("all.dat");
  ASSERT_EQ(saved.SaveFile(path, &messages_), 0);
  EXPECT_EQ(ReadBytes(path).size(), 288u);
  AssignmentTable loaded;
  ASSERT_EQ(loaded.LoadFile(path, &messages_), 0);
  EXPECT_EQ(loaded, saved);
  EXPECT_TRUE(messages_.Warnings().empty());
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(AssignmentFileOnDiskTest, FileOf144BytesChangesOnlyTheIndexes) {
  std::vector<int32_t> indexes(36);
  for (int i = 0; i < 36; ++i) {
    indexes[static_cast<size_t>(i)] = i % 5;
  }
  const std::string path = dir_.File("half.dat");
  WriteBytes(path, LittleEndian(indexes));
  const AssignmentTable before = DistinctTable();
  AssignmentTable table = before;
  ASSERT_EQ(table.LoadFile(path, &messages_), 0);
  for (int group = 0; group < kGroupCount; ++group) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      EXPECT_EQ(table.GetSlot(group, slot).function_index, (group * 12 + slot) % 5);
      EXPECT_EQ(table.GetSlot(group, slot).parameter, before.GetSlot(group, slot).parameter);
    }
  }
}

TEST_F(AssignmentFileOnDiskTest, ShortFileFillsOnlyWholeValuesItReaches) {
  // Five index values and two bytes of a sixth.
  auto bytes = LittleEndian({4, 4, 4, 4, 4});
  bytes.push_back(0x55);
  bytes.push_back(0x55);
  const std::string path = dir_.File("short.dat");
  WriteBytes(path, bytes);
  const AssignmentTable before = DistinctTable();
  AssignmentTable table = before;
  ASSERT_EQ(table.LoadFile(path, &messages_), 0);
  EXPECT_EQ(table.GetSlot(GROUP_LED, 4).function_index, 4);
  EXPECT_EQ(table.GetSlot(GROUP_LED, 5), before.GetSlot(GROUP_LED, 5));
  EXPECT_EQ(table.GetSlot(GROUP_INPUT, 11), before.GetSlot(GROUP_INPUT, 11));
}

TEST_F(AssignmentFileOnDiskTest, LongerFileIsReadUpTo288Bytes) {
  auto bytes = DistinctTable().ToFileImage();
  std::vector<uint8_t> longer(bytes.begin(), bytes.end());
  longer.resize(400, 0x77);
  const std::string path = dir_.File("long.dat");
  WriteBytes(path, longer);
  AssignmentTable table;
  ASSERT_EQ(table.LoadFile(path, &messages_), 0);
  EXPECT_EQ(table, DistinctTable());
}

TEST_F(AssignmentFileOnDiskTest, FileThatCannotBeOpenedWarnsAndKeepsTheTable) {
  for (const std::string& path : {dir_.File("missing.dat"), dir_.path().string()}) {
    messages_.Clear();
    AssignmentTable table = DistinctTable();
    EXPECT_EQ(table.LoadFile(path, &messages_), -1);
    EXPECT_EQ(table, DistinctTable());
    EXPECT_EQ(messages_.Warnings(),
              std::vector<std::string>{"Datei '" + path + "' kann nicht geöffnet werden!"});
  }
}

TEST_F(AssignmentFileOnDiskTest, FileThatCannotBeSavedWarnsAndLeavesNothing) {
  const std::string path = dir_.File("no-such-folder/out.dat");
  EXPECT_EQ(DistinctTable().SaveFile(path, &messages_), -1);
  EXPECT_EQ(messages_.Warnings(),
            std::vector<std::string>{"Datei '" + path + "' kann nicht gespeichert werden!"});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 0);
}

TEST_F(AssignmentFileOnDiskTest, SaveReplacesAnExistingFile) {
  const std::string path = dir_.File("old.dat");
  WriteBytes(path, std::vector<uint8_t>(500, 0x11));
  ASSERT_EQ(DistinctTable().SaveFile(path, &messages_), 0);
  const auto image = DistinctTable().ToFileImage();
  EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(image.begin(), image.end()));
}

TEST_F(AssignmentFileOnDiskTest, SaveLeavesAFileThatHoldsTheTableAlready) {
  const std::string path = dir_.File("same.dat");
  ASSERT_EQ(DistinctTable().SaveFile(path, &messages_), 0);
  const std::uint64_t first = test_support::FileIdentity(path);
  ASSERT_NE(first, 0u);
  ASSERT_EQ(DistinctTable().SaveFile(path, &messages_), 0);
  EXPECT_EQ(test_support::FileIdentity(path), first);  // a save replaces the file by a rename
  AssignmentTable changed = DistinctTable();
  changed.SetSlot(GROUP_LED, 0, Slot{3, 7});
  ASSERT_EQ(changed.SaveFile(path, &messages_), 0);
  const auto image = changed.ToFileImage();
  EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(image.begin(), image.end()));
}

// LoadDefaults looks in the working directory; the test moves there and back.
class DefaultFileTest : public AssignmentFileOnDiskTest {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }
  fs::path previous_;
};

TEST_F(DefaultFileTest, MissingDefaultFileKeepsTheStartingValuesSilently) {
  AssignmentTable table;
  EXPECT_EQ(table.LoadDefaults(), -1);
  EXPECT_EQ(table, AssignmentTable());
  EXPECT_EQ(table.GetSlot(GROUP_LED, 3), (Slot{0, 0}));  // "Manuell" with 0
}

TEST_F(DefaultFileTest, DefaultFileInTheWorkingDirectoryIsRead) {
  ASSERT_EQ(DistinctTable().SaveFile("default.dat", &messages_), 0);
  AssignmentTable table;
  EXPECT_EQ(table.LoadDefaults(), 0);
  EXPECT_EQ(table, DistinctTable());
}

}  // namespace
}  // namespace tarvo::setup
