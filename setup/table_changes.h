// Whether the assignments the main window holds differ from those last loaded
// or saved, so that closing or loading another file can ask before they are
// lost. The window shows odd file values in a form of its own (an index its
// list lacks as no function, a parameter outside the function's range as the
// range's lower end) and stores that form back when the page is stored; a
// plain comparison would take such a file, once its page was looked at, for
// an edit nobody made.
#pragma once

#include "setup/assignment_table.h"

namespace tarvo::setup {

// The table as the main window stores it back after showing each of its
// slots: an index that is not in its group's list becomes -1 and keeps its
// parameter; a parameter outside the range of its slot's function becomes
// the range's lower end. All other values stay as they are.
AssignmentTable AsShown(const AssignmentTable& table);

class TableChanges {
 public:
  // Starts with the built-in values as the last saved ones.
  TableChanges();

  // `table` has just been loaded from or saved to a file: later edits count
  // from here.
  void MarkSaved(const AssignmentTable& table);

  // Whether `table` differs, as shown, from the one marked last. An edit
  // undone by hand is no change.
  bool HasChanges(const AssignmentTable& table) const;

 private:
  AssignmentTable saved_;  // as shown
};

}  // namespace tarvo::setup
