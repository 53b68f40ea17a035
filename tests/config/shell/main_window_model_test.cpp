/*
 * Drives a MainWindowModel on a database in a temporary folder, with recording fakes in place of
 * the property sheet, the data buttons and the encoder link. SetUp writes the folders, starts the
 * model and looks up the node ids the tests use. Tests move the selection through Select, which
 * asks the model for leave before it reports the new node, as a tree control would. Model and
 * tests share one ParameterRecords, so a test edits a record as a page would and then looks for
 * the edit in the file, the call logs or the values sent.
 */
#include "config/shell/main_window_model.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"

namespace tarvo::shell {
namespace {

using link::ConnectionSettings;
using test_support::AsText;
using test_support::ReadFile;
using test_support::TempWorkingDirectory;
using test_support::WriteFile;
namespace fs = std::filesystem;

// Records what the shell asks of the property sheet; its "page" stores
// whatever `on_store` does.
class FakeSheet : public pages::PropertySheet {
 public:
  void ShowPresetPages() override { calls.emplace_back("show preset pages"); }
  void ShowEncoderPages(bool with_correction_page) override {
    calls.emplace_back(with_correction_page ? "show encoder pages with corrections" : "show encoder pages");
  }
  void ShowLocationPage() override { calls.emplace_back("show location page"); }
  void RefreshActivePage() override { calls.emplace_back("refresh"); }
  bool StoreActivePage() override {
    calls.emplace_back("store");
    // An empty std::function counts as false, so without on_store the page accepts its input.
    // Assigning nullptr brings that behaviour back.
    return on_store ? on_store() : true;
  }
  bool ValidateActivePage() override {
    calls.emplace_back("validate");
    return valid;
  }
  // Not logged, so the expected call lists say nothing about the confirmation.
  bool ConfirmSend() override { return send_confirmed; }

  std::vector<std::string> calls;
  std::function<bool()> on_store;
  bool valid = true;
  bool send_confirmed = true;
};

class FakeButtons : public DataButtons {
 public:
  void EnableDataButtons(bool enabled) override { states.push_back(enabled); }
  // Holds one entry per call, so a test can tell "not called" from "set again to the same state".
  std::vector<bool> states;
};

// Logs the operation and its connection and returns `result`. No record is touched, so a
// successful read here leaves the values in memory as they were.
class FakeOperations : public device::EncoderOperations {
 public:
  int ReadDeviceSettings(const ConnectionSettings& connection) override {
    return Run("read device", connection);
  }
  int ReadPreset(const ConnectionSettings& connection) override { return Run("read preset", connection); }
  int WriteDeviceSettings(const ConnectionSettings& connection) override {
    return Run("write device", connection);
  }
  int WritePreset(const ConnectionSettings& connection) override { return Run("write preset", connection); }

  std::vector<std::string> calls;
  ConnectionSettings last_connection;
  int result = 0;

 private:
  int Run(const std::string& name, const ConnectionSettings& connection) {
    calls.emplace_back(name);
    last_connection = connection;
    return result;
  }
};

class MainWindow : public testing::Test {
 protected:
  // The tree member is constructed before these folders exist. They are therefore written before
  // Start, and the node ids are looked up after it.
  void SetUp() override {
    const auto enc1 = work.MakeEncoder("Berg", "Enc1");
    WriteFile(enc1 / "tcp.txt", "127.0.0.1\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n");
    enc1_device.LevelUnit = 1;
    enc1_device.Sensitivity40k = 6.0;
    // Non-zero reserved bytes make the byte comparisons notice a load or save that drops them.
    enc1_device.Reserved216.fill(0x42);
    WriteFile(enc1 / "device.dat", AsText(enc1_device.ToBytes()));
    for (const int preset : {1, 2}) {
      device::PresetRecord record;
      // The two levels tell which file was loaded. PresetNumber keeps the same default in both
      // files, so the 1 and 2 that tests see after a selection cannot both come from disk.
      record.InputLevel = preset == 1 ? 40.0 : 75.0;
      WriteFile(enc1 / database::PresetFileName(preset), AsText(record.ToBytes()));
    }
    // Has neither tcp.txt nor device.dat from this setup. It serves the cases where a selected
    // encoder has nothing to load.
    work.MakeEncoder("Berg", "Empty");
    fs::create_directories(work.Data() / "Alm");

    model.Start();
    berg = Child(database::kNoNode, "Berg");
    enc1_node = Child(berg, "Enc1 - 127.0.0.1");
    empty_node = Child(berg, "Empty");
    alm = Child(database::kNoNode, "Alm");
  }

  database::NodeId Child(database::NodeId parent, const std::string& label) const {
    // The conditional yields a temporary vector, which the reference keeps alive for the loop.
    const auto& ids = parent == database::kNoNode
                          ? std::vector<database::NodeId>(tree.TopLevel().begin(), tree.TopLevel().end())
                          : tree.Node(parent).children;
    for (const database::NodeId id : ids) {
      if (tree.Node(id).label == label) {
        return id;
      }
    }
    // ADD_FAILURE records the error and carries on. The ASSERT macros return without a value, so
    // they cannot be used in a function that returns an id.
    ADD_FAILURE() << "no node " << label;
    return database::kNoNode;
  }
  database::NodeId Preset(database::NodeId encoder, int number) const {
    // Presets count from 1 and children from 0, so preset 5 is child 4. A number below 1 or beyond
    // the children is not caught.
    return tree.Node(encoder).children[static_cast<std::size_t>(number - 1)];
  }

  // Moves the selection as the tree does: the change may be refused.
  bool Select(database::NodeId node) {
    if (!model.OnSelectionChanging()) {
      return false;
    }
    // The old node was stored and saved in OnSelectionChanging, so loading the new one cannot lose
    // its edits.
    model.OnSelectionChanged(node);
    return true;
  }

  void ClearLogs() {
    sheet.calls.clear();
    buttons.states.clear();
  }

  TempWorkingDirectory work;
  database::LocationDatabase database{work.path()};
  database::LocationTree tree{database};
  device::ParameterRecords records;
  FakeSheet sheet;
  FakeButtons buttons;
  // Members are built from top to bottom. The model has to stay below the objects it is given, so
  // that they exist before it and outlive it.
  MainWindowModel model{database, tree, records, sheet, buttons};
  device::DeviceRecord enc1_device;
  database::NodeId berg = database::kNoNode;
  database::NodeId alm = database::kNoNode;
  database::NodeId enc1_node = database::kNoNode;
  database::NodeId empty_node = database::kNoNode;
};

using Calls = std::vector<std::string>;

TEST_F(MainWindow, StartsWithLocationPageAndNothingSelected) {
  EXPECT_EQ(sheet.calls, (Calls{"show location page"}));
  EXPECT_EQ(model.selected(), database::kNoNode);
  // Still -1 although Start has shown the location page: that first showing does not count as a
  // kind.
  EXPECT_EQ(model.kind_shown_last(), -1);
}

TEST_F(MainWindow, SelectingEncoderLoadsDeviceAndShowsEncoderPages) {
  ClearLogs();
  ASSERT_TRUE(Select(enc1_node));
  EXPECT_EQ(buttons.states, (std::vector<bool>{true}));
  EXPECT_EQ(records.device, enc1_device);
  // Nothing was selected before, so no "store" comes first. The active page is refreshed before
  // the page set is exchanged.
  EXPECT_EQ(sheet.calls, (Calls{"refresh", "show encoder pages"}));
}

TEST_F(MainWindow, ServiceMarkerAddsCorrectionPageWhenTheSetIsShown) {
  WriteFile(work.path() / "setup.txt", "");
  ASSERT_TRUE(Select(enc1_node));
  EXPECT_EQ(sheet.calls.back(), "show encoder pages with corrections");
}

TEST_F(MainWindow, MovingBetweenPresetsOfOneEncoder) {
  ASSERT_TRUE(Select(Preset(enc1_node, 1)));
  EXPECT_EQ(records.preset.InputLevel, 40.0);
  EXPECT_EQ(records.preset.PresetNumber, 1);
  EXPECT_EQ(sheet.calls.back(), "show preset pages");

  sheet.on_store = [this] {
    records.preset.InputLevel = 50.0;  // the user's edit on the active page
    return true;
  };
  records.device.LevelUnit = 0;  // must come back from device.dat
  ClearLogs();
  ASSERT_TRUE(Select(Preset(enc1_node, 2)));

  // The default record with level 50.0 and number 1 is the whole expected file, so the number
  // given on selection is written too.
  device::PresetRecord saved;
  saved.InputLevel = 50.0;
  saved.PresetNumber = 1;
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/Preset-1.dat"), AsText(saved.ToBytes()));
  EXPECT_EQ(records.preset.InputLevel, 75.0);
  EXPECT_EQ(records.preset.PresetNumber, 2);
  EXPECT_EQ(records.device.LevelUnit, 1);
  EXPECT_EQ(sheet.calls, (Calls{"store", "refresh", "refresh"}));  // the page set stays
}

TEST_F(MainWindow, LeavingForgetsInputStatusButNotFramePresence) {
  ASSERT_TRUE(Select(enc1_node));
  // The first three values fall back to -1 on leaving, while the fourth, 1, survives.
  records.status = {2, 3, 3, 1};
  ASSERT_TRUE(Select(alm));
  EXPECT_EQ(records.status, (device::DeviceStatus{-1, -1, -1, 1}));
}

TEST_F(MainWindow, LeavingEncoderSavesItsDeviceFile) {
  ASSERT_TRUE(Select(enc1_node));
  records.device.Language = 1;
  ASSERT_TRUE(Select(alm));
  device::DeviceRecord expected = enc1_device;
  expected.Language = 1;
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/device.dat"), AsText(expected.ToBytes()));
}

// One way in which leaving an encoder fails. break_folder runs after the encoder was loaded, so it
// can only disturb the save; it is a plain function pointer, so its lambdas must not capture.
struct RefusalRow {
  std::string label;
  bool page_refuses;
  bool needs_permissions;
  void (*break_folder)(const fs::path& encoder_folder);
};

// Lets the test framework print a row by its label in failure messages.
std::ostream& operator<<(std::ostream& out, const RefusalRow& row) {
  return out << row.label;
}

class RefusedChange : public MainWindow, public testing::WithParamInterface<RefusalRow> {};

TEST_P(RefusedChange, KeepsEncoderSelectedAndItsFile) {
  if (GetParam().needs_permissions && !test_support::PermissionsAreEnforced()) {
    GTEST_SKIP() << "file permissions do not bind this user (root)";
  }
  ASSERT_TRUE(Select(enc1_node));
  const fs::path folder = work.Data() / "Berg/Enc1";
  const std::string before = ReadFile(folder / "device.dat");
  records.device.Language = 1;
  sheet.on_store = [this] { return !GetParam().page_refuses; };
  GetParam().break_folder(folder);
  ClearLogs();

  EXPECT_FALSE(Select(alm));
  EXPECT_EQ(model.selected(), enc1_node);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  // In the row that puts a folder in the file's place there is no content to compare.
  if (fs::is_regular_file(folder / "device.dat")) {
    EXPECT_EQ(ReadFile(folder / "device.dat"), before);
  }

  // The tree keeps the old node, which is the node loaded last: nothing loads.
  records.device.Language = 7;
  model.OnSelectionChanged(enc1_node);
  // Where device.dat is still a file, a reload would have replaced the 7 with the stored value.
  EXPECT_EQ(records.device.Language, 7);
  // The single "store" comes from the refused attempt. A refresh or a page set here would mean
  // that the node was loaded again.
  EXPECT_EQ(sheet.calls, (Calls{"store"}));
  EXPECT_TRUE(buttons.states.empty());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, RefusedChange,
    testing::Values(RefusalRow{"page refuses its input", true, false, [](const fs::path&) {}},
                    RefusalRow{"read-only device.dat", false, true,
                               [](const fs::path& folder) {
                                 fs::permissions(folder / "device.dat", fs::perms::owner_read |
                                                                            fs::perms::group_read |
                                                                            fs::perms::others_read);
                               }},
                    RefusalRow{"device.dat replaced by a folder", false, false, [](const fs::path& folder) {
                                 fs::remove(folder / "device.dat");
                                 // The inner folder keeps device.dat from being empty, so a plain
                                 // remove cannot clear the way either. This blocks the save for
                                 // root as well, hence no permissions are needed.
                                 fs::create_directories(folder / "device.dat" / "keep");
                               }}));

TEST_F(MainWindow, LocationOrNoNodeDisablesDataButtonsAndShowsLocationPage) {
  ASSERT_TRUE(Select(enc1_node));
  ClearLogs();
  ASSERT_TRUE(Select(alm));
  EXPECT_EQ(buttons.states, (std::vector<bool>{false}));
  EXPECT_EQ(sheet.calls, (Calls{"store", "show location page"}));

  ClearLogs();
  // Leaving a location stores no page, unlike leaving the encoder above.
  ASSERT_TRUE(Select(database::kNoNode));
  EXPECT_EQ(buttons.states, (std::vector<bool>{false}));
  EXPECT_EQ(sheet.calls, Calls{});  // no node counts as a location: the set stays
}

TEST_F(MainWindow, EmptyEncoderKeepsShownValuesAndFirstSaveCreatesItsFile) {
  ASSERT_TRUE(Select(enc1_node));
  ASSERT_TRUE(Select(empty_node));
  // With no device.dat to load, the values of Enc1 stay in memory, and the save below writes them
  // under Empty.
  EXPECT_EQ(records.device, enc1_device);
  EXPECT_TRUE(model.SaveNode());
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Empty/device.dat"), AsText(enc1_device.ToBytes()));
}

TEST_F(MainWindow, MissingFifthPresetKeepsValuesAndTakesNumberFive) {
  ASSERT_TRUE(Select(Preset(enc1_node, 2)));
  ASSERT_TRUE(Select(Preset(empty_node, 5)));
  // 75.0 is left over from preset 2 of Enc1; only the number follows the selected node.
  EXPECT_EQ(records.preset.InputLevel, 75.0);
  EXPECT_EQ(records.preset.PresetNumber, 5);
}

TEST_F(MainWindow, SaveNodeOnLocationWritesNothingAndRefreshes) {
  ASSERT_TRUE(Select(alm));
  ClearLogs();
  EXPECT_TRUE(model.SaveNode());
  // The active page is not even asked to store, since a location has no record to save.
  EXPECT_EQ(sheet.calls, (Calls{"refresh"}));
}

TEST_F(MainWindow, SendOnPresetWritesFileThenSendsWithEncodersConnection) {
  ASSERT_TRUE(Select(Preset(enc1_node, 2)));
  records.preset.MaxDeviation = 75.0;
  FakeOperations operations;
  operations.result = -1;  // the encoder does not answer
  EXPECT_EQ(model.SendNode(operations), -1);
  EXPECT_EQ(operations.calls, (Calls{"write preset"}));
  // The connection type comes first here but third in tcp.txt.
  EXPECT_EQ(operations.last_connection, (ConnectionSettings{"TCP/IP", "127.0.0.1", "4001", 3, 1}));
  // The save precedes the send, so the file holds the edit even though the encoder did not answer.
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/Preset-2.dat"), AsText(records.preset.ToBytes()));
}

TEST_F(MainWindow, SendOnEncoderStopsWhenSaveOrValidationFails) {
  ASSERT_TRUE(Select(enc1_node));
  FakeOperations operations;

  sheet.on_store = [] { return false; };
  EXPECT_EQ(model.SendNode(operations), -1);
  sheet.on_store = nullptr;
  sheet.valid = false;
  EXPECT_EQ(model.SendNode(operations), -1);
  // Covers both attempts above: neither a refused store nor a failed validation may reach the
  // encoder.
  EXPECT_TRUE(operations.calls.empty());

  sheet.valid = true;
  EXPECT_EQ(model.SendNode(operations), 0);
  EXPECT_EQ(operations.calls, (Calls{"write device"}));
}

TEST_F(MainWindow, ReadRunsOnlyForEncodersAndPresetsAndRefreshesOnSuccess) {
  FakeOperations operations;
  EXPECT_EQ(model.ReadNode(operations), -1);  // nothing selected yet
  ASSERT_TRUE(Select(alm));
  EXPECT_EQ(model.ReadNode(operations), -1);
  EXPECT_TRUE(operations.calls.empty());

  ASSERT_TRUE(Select(Preset(enc1_node, 1)));
  // The port changes on disk after the preset was selected, so a connection remembered from the
  // selection would still say 4001.
  WriteFile(work.Data() / "Berg/Enc1/tcp.txt", "127.0.0.1\r\n4002\r\nTCP/IP\r\n3\r\n1\r\n");
  ClearLogs();
  EXPECT_EQ(model.ReadNode(operations), 0);
  EXPECT_EQ(operations.calls, (Calls{"read preset"}));
  EXPECT_EQ(operations.last_connection.TcpPort, "4002");  // read anew for every operation
  // No "store" comes before the read, so the active page is not asked for its input first.
  EXPECT_EQ(sheet.calls, (Calls{"refresh"}));

  ASSERT_TRUE(Select(enc1_node));
  ClearLogs();
  operations.result = -1;
  EXPECT_EQ(model.ReadNode(operations), -1);
  EXPECT_EQ(operations.calls.back(), "read device");
  // A failed read leaves the page alone, and what the user sees stays.
  EXPECT_EQ(sheet.calls, Calls{});
}

TEST_F(MainWindow, PropertiesCommandActsOnTheSelectedEncoder) {
  class OkDialog : public database::EncoderPropertiesDialog {
   public:
    bool Run(ConnectionSettings& values) override {
      values.PortName = "COM3";
      return true;
    }
  } dialog;
  ASSERT_TRUE(Select(enc1_node));
  EXPECT_TRUE(model.RunPropertiesCommand(dialog));
  // The label switches from the address to the port name, while the node id taken in SetUp stays
  // valid.
  EXPECT_EQ(tree.Node(enc1_node).label, "Enc1 - COM3");
}

}  // namespace
}  // namespace tarvo::shell
