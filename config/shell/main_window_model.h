#pragma once

// What the main window decides when the user moves through the location tree
// or presses a data button: which files are loaded and saved, which page set
// is shown, which buttons are enabled, which encoder operation runs. The Qt
// window forwards its tree notifications and button clicks here and
// implements the small interfaces below; tests use fakes.

#include <optional>
#include <string>
#include <vector>

#include "config/database/folder_scan.h"
#include "config/database/loaded_file.h"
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
  kPageRefused,    // the active page refused its input and has said so
  kDeviceFile,     // device.dat could not be written
  kPresetFile,     // the preset file could not be written
  kChangedOnDisk,  // the file changed outside and the user chose to stay on the node
  kFolderGone,     // the encoder's folder is no longer in the database
};

// A shown record file that another program changed (or removed) since the
// window loaded it, while the window holds values of its own for it.
struct ChangedFile {
  database::EncoderRef encoder;
  std::string file_name;                   // "Preset-6.dat"
  database::FileContent on_disk;           // the file as it is now
  std::vector<std::uint8_t> window_image;  // the record as the window holds it
};

enum class ChangedFileAnswer {
  kCompare,    // show the file on disk against the window's values, stay on the node
  kReload,     // show the file, drop the window's values
  kOverwrite,  // write the window's values
  kCancel,     // stay on the node, values kept (the default)
};

// The window's question box; tests answer with a fake.
class ChangedFileQuestion {
 public:
  virtual ~ChangedFileQuestion() = default;
  virtual ChangedFileAnswer Ask(const ChangedFile& file) = 0;
  // "Vergleichen...": shows the comparison; the node stays selected.
  virtual void Compare(const ChangedFile& file) = 0;
};

// What OnFilesChangedOutside found.
enum class OutsideChange {
  kNone,        // the shown node's files are as loaded
  kReloaded,    // they changed and the window had no values of its own: shown anew
  kKeptValues,  // they changed but the window holds edits; the next save asks
  kFileGone,    // the shown record's file was deleted: its values stay; a save asks only with edits
  kFolderGone,  // the encoder's folder is gone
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

  // Who answers when a file changed on disk before a save; without one the
  // save is refused as if "Abbrechen" had been chosen.
  void SetChangedFileQuestion(ChangedFileQuestion* question) { question_ = question; }

  // Something in the database changed outside: when the selected node's files
  // are no longer what was loaded and the window holds no edits of its own,
  // loads and shows them again.
  OutsideChange OnFilesChangedOutside();

  // Locations or encoders came, went or were renamed outside: builds the
  // tree anew and goes on showing the selected node at `shown`, its place in
  // the new tree (followed through renames by the caller), with its values
  // and what its files held when loaded untouched; a renamed encoder's files
  // are kept in its new folder. Nothing is loaded or saved. Answers the
  // selected node in the new tree, or kNoNode when `shown` is not in it:
  // nothing is selected then and the caller selects another node.
  database::NodeId RebuildTree(const std::optional<database::NodePath>& shown);

  // The encoder whose folder was found gone by the last save or look.
  const std::optional<database::EncoderRef>& GoneEncoder() const { return gone_encoder_; }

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
  // Saves one record file of the selected node unless it is unchanged; asks
  // when it changed on disk meanwhile.
  bool SaveRecordFile(const database::EncoderRef& encoder, std::optional<database::LoadedFile>& loaded,
                      std::span<const std::uint8_t> image, bool is_encoder);
  std::vector<std::uint8_t> CurrentImage(bool is_encoder) const;
  bool EncoderFolderGone(const database::EncoderRef& encoder);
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
  ChangedFileQuestion* question_ = nullptr;
  // What the shown node's files held when loaded: device.dat for an encoder
  // and for a preset (whose pages show the encoder's unit), the preset file.
  std::optional<database::LoadedFile> loaded_device_;
  std::optional<database::LoadedFile> loaded_preset_;
  std::optional<database::EncoderRef> gone_encoder_;
};

}  // namespace tarvo::shell
