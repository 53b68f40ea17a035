/*
 * Works out what a slot row shows from its group's function table, and builds and then searches
 * the list of places for the default file, without touching any widget.
 */
#include "setup/setup_rules.h"

#include <algorithm>
#include <system_error>

#include "setup/assignment_table.h"

namespace tarvo::setup {

RowState SlotRow(int group, int slot, int function_index, int field_value) {
  RowState row;
  row.enabled = IsEditableSlot(group, slot);
  const auto function = FunctionAt(group, function_index);
  if (!function) {
    row.low = row.high = row.value = field_value;
    return row;
  }
  row.low = function->low;
  row.high = function->high;
  // A value above the range also falls to the lower end, not the upper: with a range of 1 to 8, a
  // field holding 20 becomes 1.
  row.value = (field_value < row.low || field_value > row.high) ? row.low : field_value;
  row.spin_enabled = row.enabled && row.high > row.low;
  return row;
}

std::vector<std::filesystem::path> DefaultFileCandidates(const std::filesystem::path& working_directory,
                                                         const std::filesystem::path& data_folder) {
  std::vector<std::filesystem::path> candidates;
  for (const auto& folder : {working_directory, data_folder}) {
    if (folder.empty()) {
      continue;
    }
    // Normalised so that two spellings of one folder, such as "a/./b" and "a/b", compare equal
    // below.
    const auto file = (folder / std::string(kDefaultFileName)).lexically_normal();
    if (std::find(candidates.begin(), candidates.end(), file) == candidates.end()) {
      candidates.push_back(file);
    }
  }
  return candidates;
}

std::filesystem::path FindDefaultFile(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& candidate : candidates) {
    // With an error code, a folder that cannot be examined counts as no match instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      return candidate;
    }
  }
  return {};
}

}  // namespace tarvo::setup
