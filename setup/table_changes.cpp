/*
 * Saved and current tables both pass through AsShown before they are compared, so only differences
 * that survive that conversion count as changes.
 */
#include "setup/table_changes.h"

namespace tarvo::setup {

AssignmentTable AsShown(const AssignmentTable& table) {
  AssignmentTable shown = table;
  for (int group = 0; group < kGroupCount; ++group) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const Slot value = table.GetSlot(group, slot);
      if (FunctionAt(group, value.function_index)) {
        shown.SetSlot(
            group, slot,
            Slot{value.function_index, ShownParameter(group, value.function_index, value.parameter)});
      } else {
        // Two different unlisted indices with equal parameters therefore end up as equal slots.
        shown.SetSlot(group, slot, Slot{-1, value.parameter});
      }
    }
  }
  return shown;
}

// Converted here too, so HasChanges compares like with like even before the first MarkSaved.
TableChanges::TableChanges() : saved_(AsShown(AssignmentTable())) {}

void TableChanges::MarkSaved(const AssignmentTable& table) {
  saved_ = AsShown(table);
}

bool TableChanges::HasChanges(const AssignmentTable& table) const {
  return AsShown(table) != saved_;
}

}  // namespace tarvo::setup
