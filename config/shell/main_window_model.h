#pragma once

// What the main window decides when the user moves through the location tree
// or presses a data button: which files are loaded and saved, which page set
// is shown, which buttons are enabled, which encoder operation runs. The Qt
// window forwards its tree notifications and button clicks here and
// implements the small interfaces below; tests use fakes.

#include "config/database/location_database.h"
#include "config/database/location_tree.h"
#include "config/device/encoder_operations.h"
#include "config/device/records.h"
#include "config/link/connection_settings.h"
#include "config/pages/property_sheet.h"

namespace tarvo::shell {

// "Speichern", "Auslesen", "Senden" and "Dyn. Daten..." together.
class DataButtons {
 public:
  virtual ~DataButtons() = default;
  virtual void EnableDataButtons(bool enabled) = 0;
};

// Why the last save of a node did not happen.
enum class SaveFailure {
  kNone,
  kPageRefused,  // the active page refused its input and has said so
  kDeviceFile,   // device.dat could not be written
  kPresetFile,   // the preset file could not be written
};

class MainWindowModel {
 public:
  MainWindowModel(const database::LocationDatabase& database, database::LocationTree& tree,
                  device::ParameterRecords& records, pages::PropertySheet& sheet, DataButtons& buttons);

  // Builds the tree and shows the location page; nothing is selected.
  void Start();

  // The selection is about to move away from the selected node: forgets the
  // input status values and saves the node. Answers false, and the old node
  // must stay selected, when its record file was not saved (an encoder's or,
  // so that edits are never dropped silently, a preset's); LastSaveFailure
  // says why.
  bool OnSelectionChanging();
  // The selection moved to `node` (kNoNode for none): enables or disables the
  // data buttons and loads the node unless it is the node loaded last, then
  // switches the page set if the kind of node changed.
  void OnSelectionChanged(database::NodeId node);

  // "Speichern": saves the selected node and refreshes the active page.
  // Answers false when its record file was not saved.
  bool SaveNode();
  // "Senden": saves, validates the active page, then writes the record of the
  // selected encoder or preset to the encoder. Answers the operation's result,
  // -1 when it did not run.
  int SendNode(device::EncoderOperations& operations);
  // "Auslesen": reads the record of the selected encoder or preset from the
  // encoder and refreshes the active page on success; nothing is saved.
  int ReadNode(device::EncoderOperations& operations);

  // Loads the selected node's files again and shows them: after its file
  // was replaced from outside the pages (a record put back from the
  // history).
  void ReloadNode();

  // The connection for the clock operations and the link: see
  // LocationTree::ConnectionOfNode; -1 when nothing is selected.
  int ConnectionOfSelectedNode(link::ConnectionSettings& out) {
    return tree_.ConnectionOfNode(selected_, out);
  }

  // Command "Eigenschaften..." on the selected node. Answers whether its label
  // changed (the view shows the new label).
  bool RunPropertiesCommand(database::EncoderPropertiesDialog& dialog) {
    return tree_.RunPropertiesCommand(selected_, dialog);
  }

  SaveFailure LastSaveFailure() const { return last_save_failure_; }
  // errno of the failed file save (0 when the page refused).
  int LastSaveErrno() const { return last_save_errno_; }

  database::NodeId selected() const { return selected_; }
  database::NodeId node_loaded_last() const { return node_loaded_last_; }
  // Image index of the page set shown last; -1 before the first selection.
  int kind_shown_last() const { return kind_shown_last_; }

 private:
  // Saves the node's record file: the device record for an encoder (after
  // storing the active page), the preset for a preset, nothing for a
  // location. Answers whether it was saved and sets LastSaveFailure.
  bool SaveNodeFiles(database::NodeId node);
  void LoadNodeFiles(database::NodeId node);
  void LoadDeviceRecord(const database::EncoderRef& encoder);
  int KindOf(database::NodeId node) const;

  const database::LocationDatabase& database_;
  database::LocationTree& tree_;
  device::ParameterRecords& records_;
  pages::PropertySheet& sheet_;
  DataButtons& buttons_;
  database::NodeId selected_ = database::kNoNode;
  database::NodeId node_loaded_last_ = database::kNoNode;
  int kind_shown_last_ = -1;
  SaveFailure last_save_failure_ = SaveFailure::kNone;
  int last_save_errno_ = 0;
};

}  // namespace tarvo::shell
