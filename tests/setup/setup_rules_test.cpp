#include "setup/setup_rules.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/assignment_table.h"
#include "support/temporary_folder.h"

namespace tarvo::setup {
namespace {

struct RowCase {
  const char* name;
  int group;
  int slot;
  int function_index;
  int field_value;
  RowState expected;
};

class SlotRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(SlotRowTest, ShowsAndAllowsWhatTheFunctionAndGroupSay) {
  const RowCase& c = GetParam();
  EXPECT_EQ(SlotRow(c.group, c.slot, c.function_index, c.field_value), c.expected);
}

// RowState: enabled, spin enabled, low, high, value.
INSTANTIATE_TEST_SUITE_P(
    Rows, SlotRowTest,
    ::testing::Values(
        RowCase{"PresetFromZeroStartsAtOne", GROUP_LED, 1, 1, 0, {true, true, 1, 8, 1}},
        RowCase{"PresetKeepsAValueInRange", GROUP_RELAIS, 0, 1, 8, {true, true, 1, 8, 8}},
        RowCase{"PresetAboveRangeGoesToLowerEnd", GROUP_RELAIS, 0, 1, 9, {true, true, 1, 8, 1}},
        RowCase{"ManuellIsZeroWithoutSpin", GROUP_LED, 1, 0, 5, {true, false, 0, 0, 0}},
        RowCase{"PeakLimiterFiveShowsZero", GROUP_INPUT, 11, 2, 5, {true, true, 0, 1, 0}},
        RowCase{"NegativeValueGoesToLowerEnd", GROUP_INPUT, 0, 4, -3, {true, true, 0, 3, 0}},
        RowCase{"SameIndexOtherCodePerGroupRelaisPilot", GROUP_RELAIS, 3, 6, 2, {true, true, 0, 2, 2}},
        RowCase{"SameIndexOtherCodePerGroupInputOperationMode", GROUP_INPUT, 3, 6, 3, {true, true, 0, 3, 3}},
        RowCase{"RelayModMonitorUpToSeven", GROUP_RELAIS, 9, 8, 7, {true, true, 0, 7, 7}},
        RowCase{"NoFunctionKeepsTheValueWithoutSpin", GROUP_INPUT, 0, -1, 42, {true, false, 42, 42, 42}},
        RowCase{"IndexBeyondTheListCountsAsNone", GROUP_INPUT, 0, 7, 3, {true, false, 3, 3, 3}},
        RowCase{"LedSlotOneIsNotEditable", GROUP_LED, 0, 1, 4, {false, false, 1, 8, 4}},
        RowCase{"LedSlotNineIsNotEditable", GROUP_LED, 8, 2, 1, {false, false, 0, 1, 1}},
        RowCase{"LedSlotEightIsEditable", GROUP_LED, 7, 7, 1, {true, true, 0, 1, 1}},
        RowCase{"RelaySlotElevenIsNotEditable", GROUP_RELAIS, 10, 1, 3, {false, false, 1, 8, 3}},
        RowCase{"InputSlotTwelveIsEditable", GROUP_INPUT, 11, 1, 3, {true, true, 1, 8, 3}}),
    [](const auto& row) { return std::string(row.param.name); });

struct CandidateCase {
  const char* name;
  const char* working_directory;
  const char* data_folder;
  std::vector<std::string> expected;
};

class DefaultFileCandidatesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(DefaultFileCandidatesTest, WorkingDirectoryFirstThenDataFolder) {
  const CandidateCase& c = GetParam();
  std::vector<std::string> candidates;
  // With forward slashes on every system: Windows takes them as its own.
  for (const auto& path : DefaultFileCandidates(c.working_directory, c.data_folder)) {
    candidates.push_back(path.generic_string());
  }
  EXPECT_EQ(candidates, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DefaultFileCandidatesTest,
    ::testing::Values(
        CandidateCase{"Both",
                      "/home/op",
                      "/home/op/.local/share/Velmar/TarvoSetup",
                      {"/home/op/default.dat", "/home/op/.local/share/Velmar/TarvoSetup/default.dat"}},
        CandidateCase{"NoDataFolder", "/srv/tarvo", "", {"/srv/tarvo/default.dat"}},
        CandidateCase{"NoWorkingDirectory", "", "/data", {"/data/default.dat"}},
        CandidateCase{"SameFolderOnce", "/data/", "/data", {"/data/default.dat"}},
        CandidateCase{"RelativeWorkingDirectory", ".", "/data", {"default.dat", "/data/default.dat"}},
        CandidateCase{"Neither", "", "", {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FindDefaultFileTest, TakesTheFirstRegularFile) {
  test_support::TemporaryFolder work("tarvo-default");
  const auto first = work.path() / "a" / "default.dat";
  const auto second = work.path() / "b" / "default.dat";
  std::filesystem::create_directories(first.parent_path());
  std::filesystem::create_directories(second.parent_path());
  EXPECT_EQ(FindDefaultFile({first, second}), std::filesystem::path());

  test_support::WriteFile(second, "x");
  EXPECT_EQ(FindDefaultFile({first, second}), second);

  // A folder of that name is no file to read.
  std::filesystem::create_directories(first);
  EXPECT_EQ(FindDefaultFile({first, second}), second);
  std::filesystem::remove(first);
  test_support::WriteFile(first, "y");
  EXPECT_EQ(FindDefaultFile({first, second}), first);
}

}  // namespace
}  // namespace tarvo::setup
