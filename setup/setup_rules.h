// The main window's rules that need no window: what one slot row shows and
// allows, and where "default.dat" is looked for. The widgets only apply what
// these answer.
#pragma once

#include <filesystem>
#include <vector>

namespace tarvo::setup {

// One row "#n" of the main window: function list, parameter field and its
// spin buttons.
struct RowState {
  bool enabled = false;       // the group uses the slot, so the row can be edited
  bool spin_enabled = false;  // the range leaves something to choose
  int low = 0;                // the spin range
  int high = 0;
  int value = 0;  // what the field shows
  bool operator==(const RowState&) const = default;
};

// The row for slot 0..11 of `group` with function `function_index` chosen
// (-1 or an index not in the group's list: none) while the field holds
// `field_value`. A value outside the function's range becomes the range's
// lower end; without a function the field keeps its value and the spin
// buttons stay off. The spin buttons of a row the group does not use are off
// too, whatever the range.
RowState SlotRow(int group, int slot, int function_index, int field_value);

// Where the program looks for "default.dat" at start, in this order: the
// working directory, as the program always did, then the program's data
// folder (a program started from a desktop menu has the home folder as its
// working directory). An empty or repeated folder is left out.
std::vector<std::filesystem::path> DefaultFileCandidates(const std::filesystem::path& working_directory,
                                                         const std::filesystem::path& data_folder);

// The first candidate that exists as a file, or an empty path.
std::filesystem::path FindDefaultFile(const std::vector<std::filesystem::path>& candidates);

}  // namespace tarvo::setup
