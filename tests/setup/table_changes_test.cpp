// When the main window counts its assignments as changed: only what the user
// would lose, not the form in which it shows odd file values.
#include "setup/table_changes.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvo::setup {
namespace {

struct ShownCase {
  const char* name;
  int group;
  Slot stored;
  Slot shown;
};

class AsShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(AsShownTest, TurnsOddValuesIntoWhatTheWindowStoresBack) {
  const ShownCase& c = GetParam();
  // "Manuell" with 0 around it, which every group shows as it is.
  AssignmentTable table;
  for (int group = 0; group < kGroupCount; ++group) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      table.SetSlot(group, slot, Slot{0, 0});
    }
  }
  AssignmentTable expected = table;
  table.SetSlot(c.group, 4, c.stored);
  expected.SetSlot(c.group, 4, c.shown);
  EXPECT_EQ(AsShown(table), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, AsShownTest,
    ::testing::Values(ShownCase{"InRangeStays", GROUP_RELAIS, {1, 8}, {1, 8}},
                      ShownCase{"AboveTheRangeIsTheLowerEnd", GROUP_LED, {2, 5}, {2, 0}},
                      ShownCase{"BelowTheRangeIsTheLowerEnd", GROUP_INPUT, {1, 0}, {1, 1}},
                      ShownCase{"NoFunctionKeepsItsParameter", GROUP_LED, {-1, 42}, {-1, 42}},
                      ShownCase{"IndexBeyondTheListIsNoFunction", GROUP_INPUT, {7, 3}, {-1, 3}},
                      ShownCase{"OtherNegativeIndexIsNoFunction", GROUP_RELAIS, {-5, 2}, {-1, 2}},
                      // Index 7 is "Remote" for the LEDs, "Operation Mode" (0 to 3)
                      // for the relays.
                      ShownCase{"SameIndexLedRemote", GROUP_LED, {7, 3}, {7, 0}},
                      ShownCase{"SameIndexRelayOperationMode", GROUP_RELAIS, {7, 3}, {7, 3}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TableChangesTest, CountsAnEditUntilItIsUndoneOrSaved) {
  TableChanges changes;
  AssignmentTable table;
  EXPECT_FALSE(changes.HasChanges(table)) << "the built-in values";

  table.SetSlot(GROUP_RELAIS, 9, Slot{8, 7});
  EXPECT_TRUE(changes.HasChanges(table));
  table.SetSlot(GROUP_RELAIS, 9, Slot{8, 0});
  EXPECT_TRUE(changes.HasChanges(table)) << "another function stays a change with any parameter";
  table.SetSlot(GROUP_RELAIS, 9, AssignmentTable().GetSlot(GROUP_RELAIS, 9));
  EXPECT_FALSE(changes.HasChanges(table)) << "undone by hand";

  table.SetSlot(GROUP_INPUT, 0, Slot{4, 3});
  changes.MarkSaved(table);
  EXPECT_FALSE(changes.HasChanges(table));
  EXPECT_TRUE(changes.HasChanges(AssignmentTable())) << "the built-in values are no longer the saved ones";
}

TEST(TableChangesTest, OddValuesOfALoadedFileAreNoChangeOnceTheWindowStoresThemBack) {
  AssignmentTable loaded;
  loaded.SetSlot(GROUP_LED, 1, Slot{2, 5});  // "Peak Limiter" 0 to 1
  loaded.SetSlot(GROUP_LED, 2, Slot{9, 4});  // no such function
  loaded.SetSlot(GROUP_INPUT, 3, Slot{-3, 1});
  TableChanges changes;
  changes.MarkSaved(loaded);
  EXPECT_FALSE(changes.HasChanges(loaded));
  EXPECT_FALSE(changes.HasChanges(AsShown(loaded)));

  AssignmentTable edited = AsShown(loaded);
  edited.SetSlot(GROUP_LED, 1, Slot{2, 1});
  EXPECT_TRUE(changes.HasChanges(edited));
  edited.SetSlot(GROUP_LED, 2, Slot{-1, 5});
  edited.SetSlot(GROUP_LED, 1, Slot{2, 0});
  EXPECT_TRUE(changes.HasChanges(edited)) << "a parameter of a slot without function is kept, so it counts";
}

}  // namespace
}  // namespace tarvo::setup
